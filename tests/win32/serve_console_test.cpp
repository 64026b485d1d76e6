// doorserve on Windows in a console of its own (a pseudo-console, its cells
// read back): the first caller's door gets doorserve's console, the others
// run headless; the log lines wait while a door has the console; Ctrl-C at
// the console ends that door (130) and stops doorserve cleanly, naming the
// Windows events; and no door outlives doorserve, however it ends.
#include <windows.h>
// Process lists, after windows.h.
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/socket.h"
#include "support/board_door.h"
#include "support/expected_bytes.h"
#include "win32/console_program.h"

namespace {

class WindowsServeConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PseudoConsolesExist()) GTEST_SKIP() << "no pseudo-consoles on this Windows";
    door_.WriteFile("ansi.cfg", "4\n.\nSysOp\nThe Test BBS\n");
    const std::wstring args = L"--port 0 --door \"" + door_.Program().wstring() + L"\" --nodes \"" +
                              (door_.Dir() / "nodes").wstring() + L"\"";
    serve_.emplace(std::filesystem::path(DOOR_BINARY_DIR) / "doorserve.exe", args, door_.Dir());
    ASSERT_TRUE(serve_->Running());
    const std::string marker = "listening on 127.0.0.1:";
    const int row = serve_->WaitForText(marker);
    ASSERT_GE(row, 0) << serve_->Dump();
    const std::string line = serve_->Row(row);
    port_ = std::stoi(line.substr(line.find(marker) + marker.size()));
  }

  // A caller connected to doorserve, at the door's menu.
  void Call(SocketEnd& caller) {
    int error = 0;
    caller.Adopt(platform::ConnectTcp("127.0.0.1", port_, kConsoleWaitMs, &error));
    ASSERT_TRUE(caller.Handle().Valid()) << error;
    ASSERT_NE(caller.ReadUntil(expected::kMenuEnd).find(expected::kMenuEnd), std::string::npos);
  }

  ProgramCopy door_{"ansi"};
  std::optional<ConsoleProgram> serve_;
  int port_ = 0;
};

TEST_F(WindowsServeConsole, OneDoorHasTheConsoleAndCtrlCEndsItThenTheBoard) {
  SocketEnd first;
  ASSERT_NO_FATAL_FAILURE(Call(first));
  ConsoleProgram& serve = *serve_;
  // The first caller's door draws on doorserve's console.
  EXPECT_EQ(serve.WaitForText("[user] Test Caller"), 24) << serve.Dump();
  EXPECT_EQ(serve.Row(0).substr(0, 3), "[1]") << serve.Dump();

  // A second caller's door is headless; its call ends while the first door
  // has the console, so its log line waits.
  SocketEnd second;
  ASSERT_NO_FATAL_FAILURE(Call(second));
  second.Send("9");
  EXPECT_TRUE(second.WaitClosed());
  // A third is still at its menu when the board stops.
  SocketEnd third;
  ASSERT_NO_FATAL_FAILURE(Call(third));
  EXPECT_EQ(serve.WaitForText("doorserve: node", 0), -1) << serve.Dump();

  // Ctrl-C typed at the console: the console's door ends through its own
  // clean-up, the headless one is ended by doorserve, doorserve ends with 0.
  serve.Type({Key{L'\x03', kScanC, LEFT_CTRL_PRESSED}});
  EXPECT_EQ(serve.Wait(), 0) << serve.Dump();
  EXPECT_TRUE(first.WaitClosed());
  // The console door's end line in the door's own words (from its call
  // log), the headless door ended at once in doorserve's.
  const int held = serve.WaitForText("exit 0 (quit) headless", 0);
  const int stop = serve.WaitForText("doorserve: Ctrl-C: no more callers; waiting for ", 0);
  const int ended = serve.WaitForText("exit 137 (ended by doorserve)", 0);
  const int console = serve.WaitForText("exit 130 (signal CTRL_C_EVENT) con", 0);
  EXPECT_GE(held, 0) << serve.Dump();
  // What waited comes when the console's door has ended, in its order,
  // before that door's own line.
  EXPECT_GT(stop, held) << serve.Dump();
  EXPECT_GT(ended, stop) << serve.Dump();
  EXPECT_GT(console, ended) << serve.Dump();
  // The console's picture stays above them, its bar moved up a row.
  const int bar = serve.WaitForText("[user] Test Caller", 0);
  EXPECT_GE(bar, 0) << serve.Dump();
  EXPECT_EQ(serve.Row(bar + 1).substr(0, 11), "doorserve: ") << serve.Dump();
}

// The processes `parent` started that are running now, open for a wait on
// their end.
std::vector<HANDLE> ChildrenOf(DWORD parent) {
  std::vector<HANDLE> children;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return children;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID != parent) continue;
    HANDLE child = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID);
    if (child != nullptr) children.push_back(child);
  }
  CloseHandle(snapshot);
  return children;
}

// doorserve killed, with no chance to stop its doors: they end with it.
// (Their callers' connections are no sign of it under Wine, whose server
// may keep a killed process's socket open.)
TEST_F(WindowsServeConsole, TheDoorsEndWithDoorserve) {
  SocketEnd console;
  ASSERT_NO_FATAL_FAILURE(Call(console));
  SocketEnd headless;
  ASSERT_NO_FATAL_FAILURE(Call(headless));
  const std::vector<HANDLE> doors = ChildrenOf(serve_->ProcessId());
  ASSERT_EQ(doors.size(), 2u);
  serve_->Kill();
  for (HANDLE door : doors) {
    EXPECT_EQ(WaitForSingleObject(door, kConsoleWaitMs), WAIT_OBJECT_0);
    CloseHandle(door);
  }
}

}  // namespace
