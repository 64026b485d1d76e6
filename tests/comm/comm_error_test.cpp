#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "comm/comm_error.h"
#include "comm/comm_object.h"
#include "platform/error_text.h"

namespace {

TEST(FoldErrorMessage, RunsOfLineBreaksAndBlanksBecomeOneBlank) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"An existing connection was forcibly closed.\r\n",
       "An existing connection was forcibly closed."},
      {"first line\r\n  second line", "first line second line"},
      {"a  \r\n\r\n  b", "a b"},
      {"trailing   ", "trailing"},
      {"\r\nleading", " leading"},
      {"tab\tstays", "tab\tstays"},
      {"", ""},
      {" \r\n ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldErrorMessage(c.in), c.out) << c.in;
}

TEST(CommErrorText, PrefixCodeSlashAndThePlatformText) {
#ifdef _WIN32
  // WSAECONNRESET: "... forcibly closed ..." on Windows, "... reset ..." under Wine.
  const int reset = 10054;
#else
  const int reset = ECONNRESET;
#endif
  const std::string text = CommErrorText("Error in communications(2), #", reset);
  EXPECT_EQ(text, "Error in communications(2), #" + std::to_string(reset) + " / " +
                      FoldErrorMessage(platform::ErrorMessage(reset)));
  EXPECT_TRUE(text.find("reset") != std::string::npos || text.find("closed") != std::string::npos)
      << text;
}

TEST(CommErrorText, UnknownCodeStillHasAText) {
  const std::string text = CommErrorText("Error in initializing socket, #", 987654);
  EXPECT_EQ(text.rfind("Error in initializing socket, #987654 / ", 0), 0u);
  EXPECT_GT(text.size(), std::string("Error in initializing socket, #987654 / ").size());
}

TEST(CommErrorText, CutTo255Characters) {
  const std::string prefix(250, 'p');
  const std::string text = CommErrorText(prefix, 12345);
  ASSERT_EQ(text.size(), 255u);
  EXPECT_EQ(text, (prefix + "12345 / ").substr(0, 255));
}

}  // namespace
