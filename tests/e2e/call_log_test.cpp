// The call log as a board sees it: the built door started with /G leaves
// one whole line per call, whatever the end, and several doors can share
// one file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/door_process.h"
#include "support/expected_bytes.h"
#include "support/telnet_door.h"
#include "support/waiting.h"

namespace {

constexpr int kExitWaitMs = kHangMs;

std::vector<std::string> LinesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A whole line of the log, with the fields a board's script would read.
const std::regex kLine(
    R"re(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d node (\d+) (telnet|serial|stdio|local) "([^"]*)" (\d+) min exit (\d+): (.+)$)re");

struct Logged {
  std::string node, kind, caller, minutes, code, outcome;
};

Logged Parse(const std::string& line) {
  std::smatch m;
  if (!std::regex_match(line, m, kLine)) {
    ADD_FAILURE() << "not a log line: " << line;
    return {};
  }
  return {m[1], m[2], m[3], m[4], m[5], m[6]};
}

class CallLogE2E : public ::testing::Test {
 protected:
  std::string LogPath() const { return std::string(DOOR_BINARY_DIR) + "/e2e-tmp/" + name_; }
  void SetUp() override {
    name_ = std::string("calls-") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
            std::to_string(getpid()) + ".log";
    std::remove(LogPath().c_str());
  }
  void TearDown() override { std::remove(LogPath().c_str()); }
  std::string name_;
};

TEST_F(CallLogE2E, QuitAndSignalEachLeaveTheirLine) {
  {
    TelnetDoor door({.arguments = {"/G" + LogPath()}});
    ASSERT_TRUE(door.ReachesMenu());
    SendAll(door.Caller(), "9");
    EXPECT_EQ(door.Process().Wait(kExitWaitMs), 0);
  }
  {
    TelnetDoor door({.arguments = {"/G" + LogPath()}});
    ASSERT_TRUE(door.ReachesMenu());
    door.Process().Signal(SIGTERM);
    EXPECT_EQ(door.Process().Wait(kExitWaitMs), 128 + SIGTERM);
  }
  const std::vector<std::string> lines = LinesOf(LogPath());
  ASSERT_EQ(lines.size(), 2u);
  const Logged quit = Parse(lines[0]);
  EXPECT_EQ(quit.node, "1");
  EXPECT_EQ(quit.kind, "telnet");
  EXPECT_EQ(quit.caller, "Handle");
  EXPECT_EQ(quit.minutes, "0");
  EXPECT_EQ(quit.code, "0");
  EXPECT_EQ(quit.outcome, "quit");
  const Logged signal = Parse(lines[1]);
  EXPECT_EQ(signal.code, "143");
  EXPECT_EQ(signal.outcome, "signal SIGTERM");
}

// Two nodes ending at the same moment (both callers' time is up at once)
// append to one file: two whole lines, never one line cut into another.
TEST_F(CallLogE2E, TwoDoorsEndingAtOnceGiveTwoWholeLines) {
  auto first =
      std::make_unique<TelnetDoor>(TelnetDoorSetup{.minutes = 0, .arguments = {"/G" + LogPath()}});
  auto second = std::make_unique<TelnetDoor>(
      TelnetDoorSetup{.minutes = 0, .arguments = {"/G" + LogPath(), "/N2"}});
  EXPECT_EQ(first->Process().Wait(kExitWaitMs), 0);
  EXPECT_EQ(second->Process().Wait(kExitWaitMs), 0);
  const std::vector<std::string> lines = LinesOf(LogPath());
  ASSERT_EQ(lines.size(), 2u);
  std::vector<std::string> nodes;
  for (const std::string& line : lines) {
    const Logged logged = Parse(line);
    EXPECT_EQ(logged.outcome, "time up");
    nodes.push_back(logged.node);
  }
  std::sort(nodes.begin(), nodes.end());
  EXPECT_EQ(nodes, (std::vector<std::string>{"1", "2"}));
}

// A log that cannot be written does not change the end: one message on
// standard error, the exit code as it was.
TEST_F(CallLogE2E, UnwritableLogIsSaidOnceAndTheDoorEndsAsItWould) {
  TelnetDoor door({.minutes = 0, .arguments = {"/G/nonexistent/dir/calls.log"}});
  EXPECT_EQ(door.Process().Wait(kExitWaitMs), 0);
  const std::string err = door.Process().StdErr();
  EXPECT_NE(err.find("% unable to write the call log /nonexistent/dir/calls.log: "),
            std::string::npos)
      << err;
}

// A number line with a blank after it ("60 ") is the number: the caller
// gets the menu, not "time's up".
TEST_F(CallLogE2E, MinutesWithATrailingBlankAreTheMinutes) {
  for (const std::string minutes : {"60 ", "60\t"}) {
    TelnetDoor door({.minutesLine = minutes, .arguments = {"/G" + LogPath()}});
    ASSERT_TRUE(door.ReachesMenu());
    SendAll(door.Caller(), "9");
    EXPECT_EQ(door.Process().Wait(kExitWaitMs), 0);
  }
  const std::vector<std::string> lines = LinesOf(LogPath());
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) EXPECT_EQ(Parse(line).outcome, "quit");
}

// DORINFO past node 9: the decimal name first, then the one-character name
// some boards write (DORINFOa.DEF for node 11), then DORINFO1.DEF.  The
// name on line 7 tells which file was read.
TEST_F(CallLogE2E, DorinfoIsFoundByEachOfItsNames) {
  auto dorinfo = [](const std::string& name) {
    return "BOARD\r\nSYS\r\nOP\r\nCOM0\r\n0 BAUD-R,N,8,1\r\n0\r\n" + name +
           "\r\n\r\nLAKESIDE\r\n3\r\n10\r\n0\r\n";
  };
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;  // name, caller
    std::string node;
    std::string caller;
  };
  const Case cases[] = {
      {{{"DORINFO11.DEF", "DECIMAL"}, {"DORINFOa.DEF", "LETTER"}, {"DORINFO1.DEF", "ONE"}},
       "11",
       "DECIMAL"},
      {{{"DORINFOa.DEF", "LETTER"}, {"DORINFO1.DEF", "ONE"}}, "11", "LETTER"},
      {{{"DORINFO0.DEF", "ZERO"}, {"DORINFO1.DEF", "ONE"}}, "10", "ZERO"},
      {{{"dorinfob.def", "LOWER"}}, "12", "LOWER"},
      {{{"DORINFOa.DEF", "LETTER"}, {"DORINFO1.DEF", "ONE"}}, "2", "ONE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("node " + c.node + ", expecting " + c.caller);
    std::remove(LogPath().c_str());
    DoorInstall door("2\nnode\nSysop Name\nTest Board\n");
    for (const auto& [name, caller] : c.files) door.WriteFile("node/" + name, dorinfo(caller));
    DoorProcess p(door, DoorStart{{"/N" + c.node, "/G" + LogPath()}});
    EXPECT_EQ(p.Wait(kExitWaitMs), 0) << p.StdErr();
    const std::vector<std::string> lines = LinesOf(LogPath());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Parse(lines[0]).caller, c.caller);
    EXPECT_EQ(Parse(lines[0]).kind, "local");
  }
}

}  // namespace
