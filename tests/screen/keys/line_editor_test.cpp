// The console's line editor with injected keys: echo, Backspace, Escape,
// the length cap, ignored keys and dropped type-ahead.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "platform/clock.h"
#include "screen/console/model.h"
#include "screen/console/window.h"
#include "screen/console/write.h"
#include "screen/keys/console_keys.h"
#include "screen/keys/keyboard.h"
#include "support/console_picture.h"
#include "support/waiting.h"

using namespace std::string_literals;

namespace {

class ConsoleReadLineTest : public ::testing::Test {
 protected:
  void SetUp() override { ConsoleResetModel(); }
  void TearDown() override { ConsoleResetModel(); }
};

TEST_F(ConsoleReadLineTest, KeysAreKeptAndEchoed) {
  struct Case {
    const char* name;
    std::string keys;
    std::string line;
    std::string echo;  // row 1 afterwards
  };
  const Case cases[] = {
      {"plain", "Bob\r", "Bob", "Bob"},
      {"Enter at once", "\r", "", ""},
      {"code page characters", "\x82t\xE9\r", "\x82t\xE9", "\x82t\xE9"},
      {"255 is kept", "\xFF\r", "\xFF", "\xFF"},
      {"Backspace erases one", "abc\bd\r", "abd", "abd"},
      {"Backspace on nothing", "\b\bx\r", "x", "x"},
      {"Escape erases all", "abc\x1bxy\r", "xy", "xy"},
      {"control keys ignored",
       "a\x01\t\n\x7f"
       "b\r"s,
       "a\x7f"
       "b",
       "a\x7f"
       "b"},
      {"extended key and its scan code ignored", "a\0;b\r"s, "ab", "ab"},
      {"spaces kept", "   \r", "   ", ""},
  };
  for (const Case& c : cases) {
    ConsoleResetModel();
    ConsoleInjectKeys(c.keys);
    EXPECT_EQ(ConsoleReadLine(), c.line) << c.name;
    EXPECT_EQ(RowText(1), c.echo) << c.name;
    // Enter echoes CR LF.
    EXPECT_EQ(CursorColumn(), 1) << c.name;
    EXPECT_EQ(CursorRow(), 2) << c.name;
  }
}

TEST_F(ConsoleReadLineTest, EchoStartsAtTheCursor) {
  ConsoleWrite(":");
  ConsoleInjectKeys("Ann\r");
  EXPECT_EQ(ConsoleReadLine(), "Ann");
  EXPECT_EQ(RowText(1), ":Ann");
}

TEST_F(ConsoleReadLineTest, ErasingWritesBackspaceSpaceBackspace) {
  // Erased cells are blank again and the cursor is back where the text began.
  ConsoleWrite(">");
  ConsoleInjectKeys("abcd\x1b");
  ConsoleInjectKeys("\r");
  EXPECT_EQ(ConsoleReadLine(), "");
  EXPECT_EQ(ScreenRowText(0).substr(0, 6), ">     ");
}

TEST_F(ConsoleReadLineTest, LineStopsGrowingAt126) {
  ConsoleInjectKeys(std::string(130, 'x') + "\r");
  std::string line = ConsoleReadLine();
  EXPECT_EQ(line, std::string(126, 'x'));
  // 126 echoed characters: 80 on row 1, 46 on row 2, then CR LF.
  EXPECT_EQ(RowText(2), std::string(46, 'x'));
  EXPECT_EQ(CursorRow(), 3);
}

TEST_F(ConsoleReadLineTest, BackspaceAfterTheCapMakesRoomAgain) {
  ConsoleInjectKeys(std::string(126, 'x') + "yz\b\bab\r");
  EXPECT_EQ(ConsoleReadLine(), std::string(124, 'x') + "ab");
}

TEST_F(ConsoleReadLineTest, TypeAheadIsDropped) {
  KeyboardReceive("typed too early\r", platform::MonotonicMs());
  ConsoleInjectKeys("ok\r");
  EXPECT_EQ(ConsoleReadLine(), "ok");
  EXPECT_EQ(RowText(1), "ok");
}

TEST_F(ConsoleReadLineTest, WithoutAKeyboardTheLineEndsAtOnce) {
  // A line editor that waited for a key would wait for ever.
  auto line = std::async(std::launch::async, [] { return ConsoleReadLine(); });
  ASSERT_EQ(line.wait_for(std::chrono::milliseconds(kHangMs)), std::future_status::ready)
      << "waiting for a key that cannot come";
  EXPECT_EQ(line.get(), "");
  ConsoleInjectKeys("half");
  EXPECT_EQ(ConsoleReadLine(), "half");
}

}  // namespace
