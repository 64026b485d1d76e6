// Local mode with a pseudo-terminal as the sysop's console, read back
// through a real terminal emulator: the menu, a screen, the sysop keys.
#include <gtest/gtest.h>

#include <string>

#include "support/door_process.h"
#include "support/waiting.h"

namespace {

constexpr int kWaitMs = kHangMs;
const char* const kConfig = "3\n/nonexistent\nSysop Name\nTest Board\n";

class LocalSession : public ::testing::Test {
 protected:
  LocalSession() : door_(kConfig) {
    DoorStart start{{"/L"}};
    start.pty = true;
    start.ptyColumns = 80;
    start.ptyRows = 25;
    process_ = std::make_unique<DoorProcess>(door_, start);
  }
  void SetUp() override {
    ASSERT_TRUE(process_->ConsoleShows("or <enter> for", kWaitMs));
    process_->TypeOnConsole("\r");
    ASSERT_TRUE(process_->ConsoleShows("Selection:", kWaitMs));
  }
  DoorProcess& Door() { return *process_; }

 private:
  DoorInstall door_;
  std::unique_ptr<DoorProcess> process_;
};

TEST_F(LocalSession, MenuInItsColoursWithTheStatusBar) {
  TerminalPicture p = Door().ConsolePicture();
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.rows[0], "[1] ANSI     Test Suite");
  EXPECT_EQ(p.rows[3], "[4] ANSI Music");
  EXPECT_EQ(p.rows[4], "[9] Quit");
  EXPECT_EQ(p.rows[6], "Selection:");
  EXPECT_EQ(p.Foreground(0, 0), 'f');  // "[" white
  EXPECT_EQ(p.Foreground(1, 0), 'a');  // "1" light green
  EXPECT_EQ(p.Foreground(1, 3), '9');  // "4" light red
  EXPECT_EQ(p.Foreground(4, 0), 'e');  // item text light cyan
  // Row 25: the name typed at the login (the sysop's), 999 minutes, blue.
  EXPECT_NE(p.rows[24].find("[user] Sysop Name"), std::string::npos) << p.rows[24];
  EXPECT_NE(p.rows[24].find("[time] 999"), std::string::npos) << p.rows[24];
  EXPECT_EQ(p.Background(0, 24), '4');
}

TEST_F(LocalSession, AnsiScreenPauseBackToMenuAndQuit) {
  Door().TypeOnConsole("1");
  ASSERT_TRUE(Door().ConsoleShows("-=:[PAUSE]:=-", kWaitMs));
  TerminalPicture p = Door().ConsolePicture();
  EXPECT_EQ(p.rows[4], "Clear End of Line Test");
  EXPECT_EQ(p.rows[5], "Line # 5 Should only read Clear End of Line Test, no numbers");
  Door().TypeOnConsole("x");
  ASSERT_TRUE(Door().ConsoleShows("[1] ANSI     Test Suite", kWaitMs));
  Door().TypeOnConsole("9");
  EXPECT_EQ(Door().Wait(kWaitMs), 0);
  // The last picture stays readable above the shell prompt.
  EXPECT_TRUE(Door().ConsolePicture().Shows("Selection:"));
}

TEST_F(LocalSession, AltZSwapsRow25) {
  Door().TypeOnConsole("\x1bz");
  ASSERT_TRUE(Door().ConsoleShows("alt-c / chat", kWaitMs));
  Door().TypeOnConsole("\x1bz");
  ASSERT_TRUE(Door().ConsoleShows("[time] 999", kWaitMs));
  EXPECT_FALSE(Door().ConsolePicture().Shows("alt-c / chat"));
  Door().TypeOnConsole("9");
  EXPECT_EQ(Door().Wait(kWaitMs), 0);
}

TEST_F(LocalSession, AltCChatsAndAltKEndsWith69) {
  Door().TypeOnConsole("\x1b"
                       "c");
  ASSERT_TRUE(Door().ConsoleShows("[chat mode initiated]", kWaitMs));
  Door().TypeOnConsole("hello");
  ASSERT_TRUE(Door().ConsoleShows("hello", kWaitMs));
  Door().TypeOnConsole("\x1b"
                       "c");
  ASSERT_TRUE(Door().ConsoleShows("[chat mode terminated]", kWaitMs));
  Door().TypeOnConsole("\x1bk");
  EXPECT_EQ(Door().Wait(kWaitMs), 69);
  EXPECT_TRUE(Door().ConsolePicture().Shows("% returning to bbs %"));
}

}  // namespace
