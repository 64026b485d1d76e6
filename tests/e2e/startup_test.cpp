// The built door's start-up as a board (or a sysop) sees it: exit codes and
// the messages for a sysop on standard error when there is no terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>

#include "support/door_process.h"
#include "support/waiting.h"

namespace {

constexpr int kExitWaitMs = kHangMs;

std::string Config(const std::string& kind, const std::string& dir) {
  return kind + "\n" + dir + "\n" + "Sysop Name\nTest Board\n";
}

struct StartCase {
  const char* name;
  std::string config;  // "" for no ansi.cfg at all
  std::vector<std::string> args;
  int exitCode;
  std::string message;  // on standard error
};

TEST(StartupE2E, FailuresEndWithTheirMessageAndCode) {
  const StartCase cases[] = {
      {"missing config says where it looked",
       "",
       {},
       1,
       "% unable to find ansi.cfg!\n  no ansi.cfg beside the door: looked for /"},
      {"three lines",
       "4\n/tmp\nSysop\n",
       {},
       2,
       "% not enough lines in .cfg file!  read the docs!"},
      {"kind 5", Config("5", "/tmp"), {}, 2, "% invalid drop file type on line 1 of config file!"},
      {"kind with a trailing blank", Config("3 ", "/tmp"), {}, 2, "% invalid drop file type"},
      {"no config also for /?", "", {"/?"}, 1, "% unable to find ansi.cfg!"},
      {"missing drop file",
       Config("3", "/nonexistent/node7"),
       {},
       4,
       "% unable to find /nonexistent/node7/DOOR.SYS\n"},
      {"missing drop file in the /P directory",
       Config("3", "/tmp"),
       {"/P/nonexistent/Node3"},
       4,
       "% unable to find /nonexistent/Node3/DOOR.SYS\n"},
      {"missing DORINFO names the per-node file",
       Config("2", "/nonexistent"),
       {"/N2"},
       4,
       "% unable to find /nonexistent/DORINFO2.DEF\n"},
  };
  for (const StartCase& c : cases) {
    DoorInstall door(c.config);
    DoorProcess p(door, DoorStart{c.args});
    EXPECT_EQ(p.Wait(kExitWaitMs), c.exitCode) << c.name;
    EXPECT_NE(p.StdErr().find(c.message), std::string::npos) << c.name << ": " << p.StdErr();
  }
}

TEST(StartupE2E, HelpAfterOtherOptionsShowsUsageWithTheProgramPath) {
  DoorInstall door(Config("4", "/tmp"));
  DoorProcess p(door, DoorStart{{"/L", "-n3", "/?", "/X"}});
  EXPECT_EQ(p.Wait(kExitWaitMs), 0);
  const std::string& err = p.StdErr();
  EXPECT_NE(err.find("[command line help]"), std::string::npos) << err;
  EXPECT_NE(err.find(" usage: " + door.Binary() + " [{-/}][command][paramaters]"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("   /N<node #>       : load node <node #>"), std::string::npos) << err;
}

// The words other programs answer to do what they say, as /? does (it
// needs the configuration too), and never start a session.
TEST(StartupE2E, HelpWordsShowTheHelp) {
  for (const char* word : {"--help", "-h", "/H", "--HELP"}) {
    DoorInstall door(Config("4", "/tmp"));
    DoorProcess p(door, DoorStart{{word}});
    EXPECT_EQ(p.Wait(kExitWaitMs), 0) << word;
    EXPECT_NE(p.StdErr().find("[command line help]"), std::string::npos) << word << p.StdErr();
    EXPECT_NE(p.StdErr().find("   /?               : this help screen"), std::string::npos)
        << p.StdErr();
  }
}

// The version the build was configured with, as the build tree records it.
std::string ConfiguredVersion() {
  std::ifstream in(std::string(DOOR_BINARY_DIR) + "/door-version.txt");
  std::string version;
  std::getline(in, version);
  return version;
}

TEST(StartupE2E, VersionOptionPrintsTheConfiguredVersionWithoutConfigOrTerminal) {
  const std::string version = ConfiguredVersion();
  ASSERT_FALSE(version.empty());
  for (bool pty : {false, true}) {
    DoorInstall door;  // no ansi.cfg: the version needs none
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    DoorStart start{{"/N2", pty ? "--version" : "-v"}};
    start.pty = pty;
    start.stdoutFd = out[1];
    DoorProcess p(door, start);
    CloseFd(out[1]);
    bool closed = false;
    const std::string printed = ReadUntilClosed(out[0], kExitWaitMs, &closed);
    CloseFd(out[0]);
    EXPECT_EQ(p.Wait(kExitWaitMs), 0) << "pty " << pty;
    EXPECT_EQ(printed, "ansi " + version + "\n") << "pty " << pty;
    EXPECT_EQ(p.StdErr(), "") << "pty " << pty;
    // With a terminal as the console the door has not taken it.
    if (pty) { EXPECT_EQ(p.ConsoleOutput(), ""); }
  }
}

TEST(StartupE2E, DorinfoFallsBackToDorinfo1) {
  DoorInstall door(Config("2", "node"));
  // Local (COM0), no time left: the door reads it, then ends with time up.
  door.WriteFile("node/DORINFO1.DEF",
                 "BOARD\nSYS\nOP\nCOM0\n0 BAUD-R,N,8,1\n0\nPAT\nROWAN\nLAKESIDE\n3\n10\n0\n");
  DoorProcess p(door, DoorStart{{"/N2"}});
  EXPECT_EQ(p.Wait(kExitWaitMs), 0) << p.StdErr();
  EXPECT_EQ(p.StdErr().find("unable to find"), std::string::npos) << p.StdErr();
}

TEST(StartupE2E, RelativeDropDirectoryIsTakenFromTheDoorsOwnDirectory) {
  DoorInstall door(Config("3", "drop"));
  std::string doorSys;
  for (int i = 1; i <= 19; ++i)
    doorSys += (i == 1 ? "COM0:" : i == 19 ? "0" : "x") + std::string("\r\n");
  door.WriteFile("drop/door.sys", doorSys);  // lower case on disk
  DoorStart start{{}};
  start.cwd = "/";  // started from elsewhere
  DoorProcess p(door, start);
  EXPECT_EQ(p.Wait(kExitWaitMs), 0) << p.StdErr();
}

TEST(StartupE2E, UnknownDoor32CommTypeEndsCleanly) {
  DoorInstall door(Config("4", "node"));
  door.WriteFile("node/DOOR32.SYS", "7\n5\n38400\nTest\n1\nReal Name\nHandle\n10\n60\n1\n1\n");
  DoorProcess p(door, DoorStart{{}});
  EXPECT_EQ(p.Wait(kExitWaitMs), 5);
  EXPECT_NE(p.StdErr().find("% unknown comm type on line 1 of door32.sys!"), std::string::npos)
      << p.StdErr();
}

TEST(StartupE2E, LocalLoginWithMissingDropFileReachesTheStatusBar) {
  DoorInstall door(Config("3", "/nonexistent"));
  DoorStart start{{"/L"}};
  start.pty = true;
  DoorProcess p(door, start);
  ASSERT_TRUE(p.ConsoleShows("or <enter> for", kExitWaitMs)) << p.ConsoleOutput();
  p.TypeOnConsole("Tester\r");
  EXPECT_TRUE(p.ConsoleShows("Tester", kExitWaitMs));
  EXPECT_TRUE(p.ConsoleShows("999", kExitWaitMs)) << p.ConsoleOutput();
  p.TypeOnConsole("9");
  EXPECT_EQ(p.Wait(kExitWaitMs), 0);
}

// A local login started with no terminal (standard input not one) cannot
// read a name: it takes the sysop's at once, says so on standard error and
// goes on to the menu, where a signal ends it as usual.
TEST(StartupE2E, LocalLoginWithoutATerminalTakesTheSysopsNameAtOnce) {
  DoorInstall door(Config("3", "/nonexistent"));
  DoorProcess p(door, DoorStart{{"/L"}});
  const std::string said = "% no keyboard: logged in as Sysop Name;";
  EXPECT_TRUE(WaitUntil([&] { return p.StdErr().find(said) != std::string::npos; }, kExitWaitMs))
      << p.StdErr();
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Wait(kExitWaitMs), 128 + SIGTERM);
}

}  // namespace
