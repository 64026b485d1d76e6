// The door's own line about a call, as doorserve reads it back from the
// door's call log, and the lines doorserve writes about its calls.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tools/doorserve/call_log.h"
#include "tools/doorserve/door_outcome.h"

namespace {

const bool kOnWindows = std::string_view(DOOR_EXE_SUFFIX) == ".exe";

TEST(DoorCallLine, EachOutcomeAsTheDoorWritesIt) {
  struct Case {
    const char* line;
    int node;
    const char* kind;
    const char* caller;
    int minutes;
    int exitCode;
    const char* outcome;
  };
  const Case cases[] = {
      {"2025-03-14 21:07:55 node 2 telnet \"Test Caller\" 3 min exit 0: quit", 2, "telnet",
       "Test Caller", 3, 0, "quit"},
      {"2025-03-14 21:07:55 node 1 serial \"A\" 60 min exit 0: time up", 1, "serial", "A", 60, 0,
       "time up"},
      {"2025-03-14 21:07:55 node 7 stdio \"B\" 5 min exit 0: inactive", 7, "stdio", "B", 5, 0,
       "inactive"},
      {"2025-03-14 21:07:55 node 1 local \"Sysop\" 0 min exit 0: hung up by the sysop", 1, "local",
       "Sysop", 0, 0, "hung up by the sysop"},
      {"2025-03-14 21:07:55 node 255 telnet \"C\" 1 min exit 69: kicked", 255, "telnet", "C", 1, 69,
       "kicked"},
      {"2025-03-14 21:07:55 node 1 telnet \"C\" 1 min exit 0: error", 1, "telnet", "C", 1, 0,
       "error"},
      {"2025-03-14 21:07:55 node 3 telnet \"D\" 2 min exit 10: carrier lost", 3, "telnet", "D", 2,
       10, "carrier lost"},
      {"2025-03-14 21:07:55 node 3 telnet \"D\" 2 min exit 129: signal SIGHUP", 3, "telnet", "D", 2,
       129, "signal SIGHUP"},
      {"2025-03-14 21:07:55 node 4 telnet \"\" 0 min exit 10: start-up failed: handle 99 on line 2 "
       "of door32.sys is not an open socket",
       4, "telnet", "", 0, 10,
       "start-up failed: handle 99 on line 2 of door32.sys is not an open socket"},
      // A name may hold quotes and what looks like the rest of a line.
      {"2025-03-14 21:07:55 node 2 telnet \"Joe \"X\" 1 min exit 9: no\" 3 min exit 0: quit\r", 2,
       "telnet", "Joe \"X\" 1 min exit 9: no", 3, 0, "quit"},
  };
  for (const Case& c : cases) {
    DoorCallLine got;
    ASSERT_TRUE(ParseDoorCallLine(c.line, got)) << c.line;
    EXPECT_EQ(got.summary, "") << c.line;
    EXPECT_EQ(got.date, "2025-03-14");
    EXPECT_EQ(got.time, "21:07:55");
    EXPECT_EQ(got.node, c.node) << c.line;
    EXPECT_EQ(got.kind, c.kind) << c.line;
    EXPECT_EQ(got.caller, c.caller) << c.line;
    EXPECT_EQ(got.minutes, c.minutes) << c.line;
    EXPECT_EQ(got.exitCode, c.exitCode) << c.line;
    EXPECT_EQ(got.outcome, c.outcome) << c.line;
  }
}

TEST(DoorCallLine, SummariesFollowTheOutcome) {
  DoorCallLine got;
  ASSERT_TRUE(ParseDoorCallLine(
      "2025-03-14 21:07:55 node 2 telnet \"T\" 3 min exit 0: quit; report: UTF-8; 80x25", got));
  EXPECT_EQ(got.outcome, "quit");
  EXPECT_EQ(got.summary, "; report: UTF-8; 80x25");
  EXPECT_EQ(DoorOutcome("2025-03-14 21:07:55 node 2 telnet \"T\" 3 min exit 0: time up; a; b\n", 0),
            "time up");
}

TEST(DoorCallLine, OtherLinesAreNotTaken) {
  const char* lines[] = {
      "",
      "quit",
      "2025-03-14 21:07:55 node 2 telnet \"Test Caller\" 3 min exit 0:",
      "2025-03-14 21:07:55 node 2 telnet \"Test Caller\" 3 min exit 0: ",
      "2025-03-14 21:07:55 node 2 telnet \"Test Caller 3 min exit 0: quit",
      "2025-03-14 21:07:55 node 2 telnet Test Caller\" 3 min exit 0: quit",
      "2025-03-14 21:07:55 node x telnet \"T\" 3 min exit 0: quit",
      "2025-03-14 21:07:55 node 2  \"T\" 3 min exit 0: quit",
      "2025-3-14 21:07:55 node 2 telnet \"T\" 3 min exit 0: quit",
      "2025-03-14 21:7:55 node 2 telnet \"T\" 3 min exit 0: quit",
      "2025-03-14 21:07:55 node 2 telnet \"T\" 3 minutes exit 0: quit",
      "2025-03-14 21:07:55 node 2 telnet \"T\" 3 min exit -1: quit",
      "2025-03-14 21:07:55 node 99999999999 telnet \"T\" 3 min exit 0: quit",
      "2025-03-14 21:07:55 node 2 telnet \"T\" 3 min exit 0 quit",
      "2025-03-14 21:07:55 node 2 telnet \"T\" 3 min exit 0: ; report",
      "doorserve: node 2 127.0.0.1:50644 14:03:07 65s exit 10 (connection lost) headless",
  };
  for (const char* line : lines) {
    DoorCallLine got;
    EXPECT_FALSE(ParseDoorCallLine(line, got)) << line;
  }
}

TEST(DoorOutcome, TheLastWholeLineWithTheSameExitCode) {
  const std::string quit = "2025-03-14 21:07:55 node 2 telnet \"T\" 3 min exit 0: quit\n";
  const std::string timeUp = "2025-03-14 22:07:55 node 2 telnet \"T\" 60 min exit 0: time up\n";
  struct Case {
    std::string text;
    int exitCode;
    const char* outcome;
  };
  const Case cases[] = {
      {quit, 0, "quit"},
      {quit + timeUp, 0, "time up"},
      {quit, 10, ""},                                     // not this end's line
      {quit.substr(0, quit.size() - 1), 0, ""},           // cut before its newline
      {timeUp + quit.substr(0, quit.size() - 8), 0, ""},  // the last line cut short
      {"", 129, ""},
      {"not a line\n", 0, ""},
  };
  for (const Case& c : cases) { EXPECT_EQ(DoorOutcome(c.text, c.exitCode), c.outcome) << c.text; }
}

TEST(ServeCallLog, LinesForTheStartTheEndAndARefusal) {
  CallRecord call;
  call.node = 2;
  call.caller = "127.0.0.1:50644";
  call.started = "14:03:07";
  EXPECT_EQ(CallStartLine(call), "doorserve: node 2 127.0.0.1:50644 14:03:07 connected\n");
  EXPECT_EQ(RefusedCallLine(call, "all nodes are busy (2 callers, --max-callers 2)"),
            "doorserve: 127.0.0.1:50644 14:03:07 refused: all nodes are busy (2 callers, "
            "--max-callers 2)\n");

  struct End {
    bool doorRan;
    int exitCode;
    const char* outcome;
    bool console;
    const char* instead;
    const char* tail;
  };
  const End ends[] = {
      {true, 0, "time up", false, "", "65s exit 0 (time up) headless"},
      {true, 0, "", true, "", "65s exit 0 (normal end) console"},
      {true, 10, "", false, "", "65s exit 10 (connection lost) headless"},
      // On Windows the console event the door took as SIGHUP.
      {true, 129, "", false, "",
       kOnWindows ? "65s exit 129 (console closed) headless"
                  : "65s exit 129 (ended by signal 1 (SIGHUP)) headless"},
      {true, 7, "", false, "", "65s exit 7 (unknown exit code) headless"},
      {false, 0, "", false, "the caller hung up before the door started",
       "65s no door: the caller hung up before the door started"},
  };
  for (const End& e : ends) {
    call.ms = 64600;
    call.doorRan = e.doorRan;
    call.exitCode = e.exitCode;
    call.outcome = e.outcome;
    call.console = e.console;
    call.instead = e.instead;
    EXPECT_EQ(CallLogLine(call),
              std::string("doorserve: node 2 127.0.0.1:50644 14:03:07 ") + e.tail + "\n");
  }
}

}  // namespace
