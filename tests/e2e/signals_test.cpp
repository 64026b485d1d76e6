// Signals from the board or the sysop's shell (SIGTERM, SIGHUP, SIGINT)
// end the door through its normal exit: the code is 128 + the signal
// number, the sysop's terminal gets its mode back with the last picture
// left readable, and what was queued for the caller still goes out.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "support/door_process.h"
#include "support/figure.h"
#include "support/telnet_door.h"
#include "support/telnet_peer.h"
#include "support/waiting.h"

namespace {

constexpr int kShowWaitMs = kHangMs;
constexpr int kExitWaitMs = kHangMs;

// The presenter gives the terminal back with colours reset, the cursor on
// a fresh line below the picture, the cursor shown and line wrap on.
// The presenter's last bytes: cursor shown, line wrap on.
const std::string kHandedBack = "\x1b[?25h\x1b[?7h";

TEST(SignalsE2E, TerminationSignalAtTheMenuRunsTheExitAndRestoresTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    DoorInstall install("4\n/tmp\nSysop Name\nTest Board\n");
    DoorProcess door(install, OnTerminal({"/L"}));
    const std::string& before = door.ModeBefore();
    ASSERT_TRUE(door.ConsoleShows("enter", kShowWaitMs)) << door.ConsoleOutput();
    door.TypeOnConsole("\r");
    ASSERT_TRUE(door.ConsoleShows("Selection", kShowWaitMs)) << door.ConsoleOutput();
    ASSERT_NE(TerminalModeOf(door.PtyFd()), before) << "the door runs the terminal raw";

    door.Signal(sig);
    const long long start = NowMs();
    std::optional<int> status = door.Wait(kExitWaitMs);
    const long long exitMs = NowMs() - start;
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 128 + sig);
    EXPECT_EQ(TerminalModeOf(door.PtyFd()), before);

    // The console's exit procedure ran: the terminal was handed back last,
    // and the menu is still there to read above the shell's prompt.
    const std::string shown = door.ConsoleOutput();
    ASSERT_GE(shown.size(), kHandedBack.size());
    EXPECT_EQ(shown.substr(shown.size() - kHandedBack.size()), kHandedBack);
    TerminalPicture picture = RenderTerminal(shown, 80, 25);
    ASSERT_TRUE(picture.ok);
    EXPECT_TRUE(picture.Shows("[1] ANSI"));
    EXPECT_TRUE(picture.Shows("Selection:"));
    // The prompt's row is blank and below everything.
    EXPECT_EQ(picture.cursorColumn, 0);
    EXPECT_EQ(picture.cursorRow, 24);
    EXPECT_EQ(picture.rows[24], "");
    Figure("signal_" + std::to_string(sig) + "_exit_ms", exitMs);
  }
}

// The door on a telnet line, a pty as the sysop's console, and a caller who
// asked for many screens but reads nothing: the door is stuck sending when
// the signal comes.  Its exit still hands the caller what was queued.
TEST(SignalsE2E, SignalWhileBlockedOnTheLineStillDeliversWhatWasQueued) {
  DoorInstall install("4\nnode\nSysop Name\nTest Board\n");
  auto [board, caller] = MakeLoopbackPair(4096);
  install.WriteFile(
      "node/door32.sys",
      "2\n" + std::to_string(board) + "\n38400\nTest BBS\n7\nReal Name\nHandle\n100\n60\n1\n1\n");
  DoorStart start = OnTerminal({"/N1"});
  start.inheritFd = board;
  auto door = std::make_unique<DoorProcess>(install, start);
  const std::string before = door->ModeBefore();
  ASSERT_TRUE(door->ConsoleShows("Selection", kShowWaitMs));

  // Each key pair draws a screen and the menu again, about 500 bytes: far
  // more cycles than the send queue, the writer's block and the socket
  // buffers hold together, so the door is still busy when it blocks.
  constexpr std::size_t kCycles = 2000;
  std::string keys;
  for (std::size_t i = 0; i < kCycles; ++i) keys += "1x";
  SendAll(caller, keys);
  ASSERT_TRUE(WaitUntilStuck(door->Pid(), caller, kHangMs));
  ASSERT_FALSE(door->Wait(0).has_value());
  door->Signal(SIGTERM);
  // The exit waits for the caller to take the queue (for a few seconds at
  // most), so the caller reads now, until the door has gone.
  const std::string wire = ReadUntilExit(*door, caller, board, kHangMs);
  std::optional<int> status = door->Wait(kExitWaitMs);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 128 + SIGTERM);
  EXPECT_EQ(TerminalModeOf(door->PtyFd()), before);

  // Whole screens and menus, in order, as far as the door got; far more
  // than the socket buffers held, so the queue was sent at the exit.
  const std::string got = UnescapeTelnet(wire);
  const std::size_t pauses = [&] {
    std::size_t n = 0;
    for (std::size_t at = got.find("-=:[PAUSE]:=-"); at != std::string::npos;
         at = got.find("-=:[PAUSE]:=-", at + 1))
      ++n;
    return n;
  }();
  EXPECT_GT(got.size(), 32768u);
  EXPECT_GT(pauses, 10u);
  EXPECT_LT(pauses, kCycles) << "the signal came after all the work was done";
  EXPECT_NE(got.find("Screen Should Be Cleared"), std::string::npos);
  Figure("delivered_after_signal_bytes", static_cast<long long>(got.size()));
  door.reset();
  CloseFd(board);
  CloseFd(caller);
}

// The sysop's terminal takes nothing (a terminal program that froze, a
// pseudo-terminal nobody reads) while a caller keeps the door busy: the
// door is stuck writing the sysop's picture when the signal comes, and
// still ends through its exit, the terminal's mode given back.
TEST(SignalsE2E, SignalWhileTheSysopsTerminalTakesNothingEndsTheDoor) {
  DoorInstall install("4\nnode\nSysop Name\nTest Board\n");
  auto [board, caller] = MakeLoopbackPair();
  install.WriteFile(
      "node/door32.sys",
      "2\n" + std::to_string(board) + "\n38400\nTest BBS\n7\nReal Name\nHandle\n100\n60\n1\n1\n");
  const auto [master, slave] = OpenPseudoTerminal();
  ASSERT_GE(slave, 0);
  const std::string before = TerminalModeOf(master);
  DoorStart start({"/N1"});
  start.inheritFd = board;
  start.stdinFd = start.stdoutFd = slave;
  auto door = std::make_unique<DoorProcess>(install, start);
  CloseFd(slave);

  // The caller asks for screen after screen and reads all of it, so the
  // line never holds the door up: only the terminal can.
  std::atomic<bool> stop{false};
  std::thread busyCaller([&] {
    std::string pairs;
    for (int i = 0; i < 2048; ++i) pairs += "1x";
    char buf[65536];
    while (!stop.load()) {
      send(caller, pairs.data(), pairs.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      pollfd p{caller, POLLIN, 0};
      if (poll(&p, 1, 10) > 0) recv(caller, buf, sizeof buf, MSG_DONTWAIT);
    }
  });
  const bool stuck = WaitUntilStuck(door->Pid(), master, kHangMs);
  door->Signal(SIGTERM);
  const std::optional<int> status = door->Wait(kExitWaitMs);
  stop.store(true);
  busyCaller.join();
  ASSERT_TRUE(stuck) << "the door never got stuck on its terminal";
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(*status, 128 + SIGTERM);
  EXPECT_EQ(TerminalModeOf(master), before);
  door.reset();
  CloseFd(master);
  CloseFd(board);
  CloseFd(caller);
}

}  // namespace
