// The sysop's terminal is handed back as it was found: however the door
// ends, the pseudo-terminal it ran on has its original mode again, the
// cursor shown and line wrap on.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support/door_process.h"
#include "support/waiting.h"

namespace {

constexpr int kExitWaitMs = kHangMs;
constexpr int kShowWaitMs = kHangMs;

const std::string kConfig = "4\n/tmp\nSysop Name\nTest Board\n";
// The presenter takes the terminal with line wrap off and gives it back
// with colours reset, line wrap on and the cursor shown.
const std::string kTaken = "\x1b[?7l";
const std::string kHandedBack = "\x1b[?25h\x1b[?7h";

TEST(TerminalRestoreE2E, EndingOnItsOwnRestoresTheMode) {
  struct Case {
    const char* name;
    std::string config;
    std::vector<std::string> args;
    int exitCode;
  };
  const Case cases[] = {
      {"help", kConfig, {"/?"}, 0},
      {"missing configuration", "", {}, 1},
  };
  for (const Case& c : cases) {
    DoorInstall door(c.config);
    DoorProcess p(door, OnTerminal(c.args));
    const std::string& before = p.ModeBefore();
    EXPECT_EQ(p.Wait(kExitWaitMs), c.exitCode) << c.name;
    std::string shown = p.ConsoleOutput();
    EXPECT_NE(shown.find(kTaken), std::string::npos) << c.name;
    EXPECT_NE(shown.rfind(kHandedBack), std::string::npos) << c.name;
    EXPECT_EQ(TerminalModeOf(p.PtyFd()), before) << c.name;
  }
}

TEST(TerminalRestoreE2E, QuittingTheMenuRestoresTheMode) {
  DoorInstall door(kConfig);
  DoorProcess p(door, OnTerminal({"/L"}));
  const std::string& before = p.ModeBefore();
  ASSERT_TRUE(p.ConsoleShows("enter", kShowWaitMs)) << p.ConsoleOutput();
  EXPECT_NE(TerminalModeOf(p.PtyFd()), before);  // raw while the door runs
  p.TypeOnConsole("\r");
  ASSERT_TRUE(p.ConsoleShows("Selection", kShowWaitMs)) << p.ConsoleOutput();
  p.TypeOnConsole("9");
  EXPECT_EQ(p.Wait(kExitWaitMs), 0);
  EXPECT_EQ(TerminalModeOf(p.PtyFd()), before);
  std::string shown = p.ConsoleOutput();
  EXPECT_EQ(shown.substr(shown.size() - kHandedBack.size()), kHandedBack);
}

// A signal that ends the door (the board or the sysop's shell killing it)
// still goes through the door's exit, which restores the terminal.
TEST(TerminalRestoreE2E, TerminationSignalRestoresTheMode) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    DoorInstall door(kConfig);
    DoorProcess p(door, OnTerminal({"/L"}));
    const std::string& before = p.ModeBefore();
    // Waiting at the login prompt, in raw mode.  A door that has already
    // ended must have restored the mode all the same.
    if (p.ConsoleShows("enter", kShowWaitMs)) p.Signal(sig);
    std::optional<int> status = p.Wait(kExitWaitMs);
    ASSERT_TRUE(status.has_value()) << sig;
    EXPECT_EQ(*status, 128 + sig) << sig;
    EXPECT_EQ(TerminalModeOf(p.PtyFd()), before) << sig;
  }
}

// A crash cannot run the exit procedures; the fatal-signal handler puts the
// saved mode back before the process dies.
TEST(TerminalRestoreE2E, FatalSignalRestoresTheMode) {
#ifdef DOOR_SANITIZED
  GTEST_SKIP() << "sanitizer builds leave fatal signals to the sanitizer";
#endif
  for (int sig : {SIGSEGV, SIGABRT}) {
    DoorInstall door(kConfig);
    DoorProcess p(door, OnTerminal({"/L"}));
    const std::string& before = p.ModeBefore();
    ASSERT_TRUE(p.ConsoleShows("enter", kShowWaitMs)) << p.ConsoleOutput();
    p.Signal(sig);
    std::optional<int> status = p.Wait(kExitWaitMs);
    ASSERT_TRUE(status.has_value()) << sig;
    EXPECT_EQ(*status, -sig);
    EXPECT_EQ(TerminalModeOf(p.PtyFd()), before) << sig;
    EXPECT_NE(p.ConsoleOutput().rfind("\x1b[0m\x1b[?7h\x1b[?25h"), std::string::npos) << sig;
  }
}

}  // namespace
