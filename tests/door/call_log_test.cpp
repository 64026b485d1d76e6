// The call log: the line of one call, the summaries other features add, and
// the outcome each way of ending the session leaves in the file.
#include "door/call_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "door/command_line.h"
#include "door/io/input.h"
#include "door/io/sysop_keys.h"
#include "door/records.h"
#include "door/startup_failure.h"
#include "platform/process.h"
#include "screen/keys/scan_codes.h"
#include "screen/presenter/presenter.h"
#include "support/command_line_params.h"
#include "support/door_fixture.h"

namespace {

namespace fs = std::filesystem;

CallLogEntry Entry(CallOutcome outcome) {
  CallLogEntry e;
  e.when = {2026, 1, 2, 3, 4, 5};
  e.node = 3;
  e.kind = "telnet";
  e.caller = "Pat Rowan";
  e.minutes = 12;
  e.exitCode = 0;
  e.outcome = outcome;
  return e;
}

TEST(CallLogLine, EachOutcomeInItsWords) {
  const std::string head = "2026-01-02 03:04:05 node 3 telnet \"Pat Rowan\" 12 min exit 0: ";
  const std::pair<CallOutcome, std::string> cases[] = {
      {CallOutcome::Quit, "quit"},         {CallOutcome::TimeUp, "time up"},
      {CallOutcome::Inactive, "inactive"}, {CallOutcome::SysopHangup, "hung up by the sysop"},
      {CallOutcome::Kicked, "kicked"},     {CallOutcome::CarrierLost, "carrier lost"},
      {CallOutcome::Unknown, "error"},
  };
  for (const auto& [outcome, words] : cases) {
    EXPECT_EQ(CallLogLine(Entry(outcome)), head + words + "\n");
  }
  CallLogEntry signal = Entry(CallOutcome::Unknown);
  signal.signalName = "SIGTERM";
  signal.exitCode = 143;
  EXPECT_EQ(CallLogLine(signal),
            "2026-01-02 03:04:05 node 3 telnet \"Pat Rowan\" 12 min exit 143: signal SIGTERM\n");
  CallLogEntry failed = Entry(CallOutcome::StartupFailed);
  failed.detail = "handle 99 on line 2 of door32.sys is not an open socket";
  failed.exitCode = 5;
  EXPECT_EQ(CallLogLine(failed), "2026-01-02 03:04:05 node 3 telnet \"Pat Rowan\" 12 min exit 5: "
                                 "start-up failed: handle 99 on line 2 of door32.sys is not an "
                                 "open socket\n");
}

// Whatever a board wrote as the name, the line stays one line and its
// quotes pair up.
TEST(CallLogLine, NameKeptToOneQuotedLine) {
  CallLogEntry e = Entry(CallOutcome::Quit);
  e.caller = "Pat \"PR\" Ro\twan\r\n";
  e.kind = "stdio";
  e.node = 12;
  e.when = {2026, 12, 31, 23, 59, 59};
  EXPECT_EQ(CallLogLine(e),
            "2026-12-31 23:59:59 node 12 stdio \"Pat 'PR' Ro'wan''\" 12 min exit 0: quit\n");
  e.caller = "";
  EXPECT_EQ(CallLogLine(e), "2026-12-31 23:59:59 node 12 stdio \"\" 12 min exit 0: quit\n");
}

TEST(CallLogLine, SummariesFollowTheOutcome) {
  DoorSession = TDoorSession{};
  AddCallSummary("report: ANSI ok");
  AddCallSummary("two\nlines");
  CallLogEntry e = Entry(CallOutcome::Quit);
  e.summary = DoorSession.CallSummary;
  EXPECT_EQ(CallLogLine(e), "2026-01-02 03:04:05 node 3 telnet \"Pat Rowan\" 12 min exit 0: quit; "
                            "report: ANSI ok; two lines\n");
  // Bounded: a summary is cut, and the record stops taking them when full.
  const std::size_t before = DoorSession.CallSummary.size();
  AddCallSummary(std::string(500, 'x'));
  EXPECT_EQ(DoorSession.CallSummary.size(), before + 2 + kCallSummaryLength);
  for (int i = 0; i < 20; ++i) AddCallSummary(std::string(100, 'y'));
  EXPECT_LE(DoorSession.CallSummary.size(), kCallSummariesLength);
  DoorSession = TDoorSession{};
}

// Each way of ending the session, run to its real end in a child process
// with the log named on its command line: the line in the file says it.
class CallLogEnding : public DoorTest {
 protected:
  // The child of a death test writes to its parent's file: where the child
  // runs the test program again (Windows) it is told the name.
  void SetUp() override {
    DoorTest::SetUp();
    if (const char* given = std::getenv(kLogVariable)) {
      log_ = given;
      return;
    }
    std::random_device random;
    log_ =
        (fs::path(::testing::TempDir()) / ("calls_" + std::to_string(random()) + ".log")).string();
#ifdef _WIN32
    _putenv_s(kLogVariable, log_.c_str());
#else
    setenv(kLogVariable, log_.c_str(), 1);
#endif
  }
  static constexpr const char* kLogVariable = "DOOR_TEST_CALL_LOG";
  void TearDown() override {
    std::error_code ignored;
    fs::remove(log_, ignored);
    DoorTest::TearDown();
  }
  // The log's lines after `end` has ended a child process with `code`.
  std::string LineAfter(void (*end)(), int code) {
    // No thread runs here: a fork alone serves.  (Windows starts the test
    // program again, which runs the cases before this one once more: the
    // checks below must not end it.)
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string log = log_;
    EXPECT_EXIT(
        {
          ConsoleInit(true);
          SetCommandLineParams({"/N3", "/G" + log});
          CallLogInit();
          TakeCallLogOption();
          DoorSettings.DropType = DropDoor32;
          DoorSession.CommType = 2;
          // As before the command line is applied: the node is taken from it.
          DoorSession.NodeNumber = 0;
          end();
        },
        ::testing::ExitedWithCode(code), "");
    std::string all;
    {
      std::ifstream in(log_);
      all.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    fs::remove(log_, ignored);
    return all;
  }
  std::string log_;
};

TEST_F(CallLogEnding, EachEndLeavesItsOutcome) {
  struct Case {
    const char* outcome;
    int code;
    void (*end)();
  };
  const Case cases[] = {
      {"time up", 0,
       [] {
         CallerInfo.TimeLimit = 3;
         platform::SetTestClock({12, 3, 0, 0});
         CheckSessionLimits();
       }},
      {"inactive", 0,
       [] {
         platform::SetTestClock({12, 5, 30, 0});
         CheckSessionLimits();
       }},
      {"kicked", 69, [] { HandleSysopKey(scancode::Letter('K')); }},
      {"hung up by the sysop", 0,
       [] {
         DoorSession.LocalMode = true;
         HandleSysopKey(scancode::Letter('H'));
       }},
      {"carrier lost", 10, [] { CarrierDropExit(); }},
      {"start-up failed: port 7 is busy", 5,
       [] { StartupFailure("|07% |03e|11rror!\r\n", "port 7 is busy", 5); }},
      {"start-up failed: error!", 4, [] { StartupFailure("|07% |03e|11rror!\r\n", "", 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    const std::string logged = LineAfter(c.end, c.code);
    const std::string minutes = std::string(c.outcome) == "inactive" ? "5" : "0";
    const std::string kind = std::string(c.outcome) == "hung up by the sysop" ? "local" : "telnet";
    const std::string tail = " node 3 " + kind + " \"Test Caller\" " +
                             (std::string(c.outcome) == "time up" ? "3" : minutes) + " min exit " +
                             std::to_string(c.code) + ": " + c.outcome + "\n";
    EXPECT_EQ(logged.size() > 19 ? logged.substr(19) : logged, tail);
  }
}

// The help is no call: nothing is logged.
TEST_F(CallLogEnding, HelpLeavesNoLine) {
  EXPECT_EQ(LineAfter([] { ShowCommandLineHelp(); }, 0), "");
}

}  // namespace
