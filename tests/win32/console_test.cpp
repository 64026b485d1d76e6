// The sysop's console on Windows, end to end: the built door started in a
// console of its own (a pseudo-console, so no window is needed), the test
// attached to that console reading back the cells the door drew and typing
// keys into its input as the keyboard would (characters and PC scan codes).
// The Windows counterpart of the POSIX local-session tests on a
// pseudo-terminal.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "platform/handle.h"
#include "platform/socket.h"
#include "support/board_door.h"
#include "support/expected_bytes.h"
#include "win32/console_program.h"

namespace {

class WindowsConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    install_.WriteFile("ansi.cfg", "4\nnode1\nSysOp\nThe Test BBS\n");
    if (!PseudoConsolesExist()) GTEST_SKIP() << "no pseudo-consoles on this Windows";
  }
  // The door started as the sysop starts it (/L), logged in as `name`
  // (empty: Enter alone, for the configuration's sysop name).
  void LogInLocally(const std::string& name, const wchar_t* arguments = L"/L") {
    door_.emplace(install_.Program(), arguments, install_.Dir());
    ASSERT_TRUE(door_->Running());
    ASSERT_GE(door_->WaitForText("enter your name"), 0) << door_->Row(4);
    if (!name.empty()) door_->TypeText(name);
    door_->Type({Key{L'\r', kScanEnter, 0}});
  }
  ProgramCopy install_{"ansi"};
  std::optional<ConsoleProgram> door_;
};

TEST_F(WindowsConsole, LocalLoginMenuStatusBarAndQuit) {
  ASSERT_NO_FATAL_FAILURE(LogInLocally("Tester"));
  ConsoleProgram& door = *door_;
  EXPECT_EQ(door.WaitForText("[9] Quit"), 4);
  // Row 25, the status bar: the caller's name, the door's name in CP437
  // (the small dots are U+00B7), the minutes left, in the bar's colours.
  EXPECT_EQ(door.WaitForText("[user] Tester"), 24) << door.Row(24);
  EXPECT_NE(door.Row(24).find("[time] 999"), std::string::npos) << door.Row(24);
  EXPECT_EQ(door.Attribute(0, 24) >> 4, 1) << "blue background";
  // The menu's "[1]": white brackets, a green digit.
  EXPECT_EQ(door.Row(0).substr(0, 3), "[1]");
  EXPECT_EQ(door.Attribute(0, 0), 15);
  EXPECT_EQ(door.Attribute(1, 0), 10);
  door.TypeText("9");
  EXPECT_EQ(door.Wait(), 0);
}

TEST_F(WindowsConsole, AltZShowsTheSysopKeysInPlaceOfTheStatusBar) {
  ASSERT_NO_FATAL_FAILURE(LogInLocally(""));
  ConsoleProgram& door = *door_;
  ASSERT_EQ(door.WaitForText("[user] SysOp"), 24) << door.Row(24);
  const std::string bar = door.Row(24);
  // Alt with the key's own character, as Windows reports it.
  door.Type({Key{L'z', kScanZ, LEFT_ALT_PRESSED}});
  door.WaitFor([&] { return door.Row(24) != bar; });
  EXPECT_NE(door.Row(24), bar);
  EXPECT_NE(door.Row(24).find("alt-"), std::string::npos) << door.Row(24);
  door.Type({Key{L'z', kScanZ, LEFT_ALT_PRESSED}});
  EXPECT_EQ(door.WaitForText("[user] SysOp"), 24) << door.Row(24);
  door.TypeText("9");
  EXPECT_EQ(door.Wait(), 0);
}

// Ctrl-C at the console takes the path of SIGINT: the exit procedures run
// and the door ends with 130.  (Ctrl-Break, 143, cannot be sent under Wine,
// whose pseudo-consoles refuse it.)
// The call log names the console event that ended the door.
TEST_F(WindowsConsole, CtrlCEndsTheDoorAsSigintDoes) {
  ASSERT_NO_FATAL_FAILURE(LogInLocally("", L"/L /Gcalls.log"));
  ConsoleProgram& door = *door_;
  ASSERT_EQ(door.WaitForText("[9] Quit"), 4);
  // Typed, as the sysop types it: the console turns it into its control
  // event for every process on it (this one ignores it).
  door.Type({Key{L'\x03', kScanC, LEFT_CTRL_PRESSED}});
  EXPECT_EQ(door.Wait(), 130);
  std::ifstream in(install_.Dir() / "calls.log");
  std::string line;
  std::getline(in, line);
  EXPECT_NE(line.find(" node 1 local \"SysOp\" 0 min exit 130: signal CTRL_C_EVENT"),
            std::string::npos)
      << line;
}

// A telnet caller handed over in door32.sys while the sysop watches: the
// caller's screen mirrored in the console, the sysop's alt-K sending the
// caller back to the board.
TEST_F(WindowsConsole, SysopKickOnATelnetLine) {
  SocketEnd caller;
  SocketEnd board;
  ConnectOnLoopback(caller, board);
  ASSERT_TRUE(board.Handle().Valid());
  const std::string handle =
      std::to_string(platform::LineHandleNumber(platform::AsLine(board.Handle())));
  install_.WriteFile("node1/door32.sys", "2\n" + handle +
                                             "\n38400\nThe Test BBS 1.0\n1\nTest Caller\n"
                                             "Test Caller\n100\n60\n1\n1\n");
  ConsoleProgram door(install_.Program(), L"/N1", install_.Dir(), 80, 25, board.Handle());
  ASSERT_TRUE(door.Running());
  EXPECT_NE(caller.ReadUntil(expected::kMenuEnd).find(expected::kMenu), std::string::npos);
  EXPECT_EQ(door.WaitForText("[9] Quit"), 4);
  EXPECT_EQ(door.WaitForText("[user] Test Caller"), 24) << door.Row(24);
  door.Type({Key{L'k', kScanK, LEFT_ALT_PRESSED}});
  EXPECT_EQ(caller.ReadUntil(expected::kKickFromMenu), expected::kKickFromMenu);
  EXPECT_EQ(door.Wait(), 69);
}

}  // namespace
