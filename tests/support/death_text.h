#pragma once
// What a death test expects its process to have written, as plain text.
// The platforms' regular expressions differ (POSIX extended ones on POSIX,
// GoogleTest's simple ones on Windows, where "." never matches a line end
// and the backslashes of a path read as escapes), so literal text is
// matched as text:
//
//   EXPECT_EXIT(..., ::testing::ExitedWithCode(1), HoldsText({"usage: ", "/L "}));
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Matches output that holds each of `parts`, in this order.
inline ::testing::Matcher<const std::string&> HoldsText(std::vector<std::string> parts) {
  class Holds : public ::testing::MatcherInterface<const std::string&> {
   public:
    explicit Holds(std::vector<std::string> p) : parts_(std::move(p)) {}
    bool MatchAndExplain(const std::string& output,
                         ::testing::MatchResultListener* listener) const override {
      std::size_t at = 0;
      for (const std::string& part : parts_) {
        const std::size_t found = output.find(part, at);
        if (found == std::string::npos) {
          *listener << "lacks \"" << part << "\"";
          return false;
        }
        at = found + part.size();
      }
      return true;
    }
    void DescribeTo(std::ostream* os) const override {
      *os << "holds, in this order:";
      for (const std::string& part : parts_) *os << " \"" << part << "\"";
    }

   private:
    std::vector<std::string> parts_;
  };
  return ::testing::MakeMatcher(new Holds(std::move(parts)));
}
