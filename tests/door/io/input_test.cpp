// Keys from both sides, the cursor-key flags, and the session limits.
#include "door/io/input.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "door/io/control_sequence.h"
#include "door/records.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/wait.h"
#include "screen/keys/console_keys.h"
#include "support/console_picture.h"
#include "support/death_text.h"
#include "support/door_fixture.h"

namespace {

using InputTest = DoorTest;

enum Flag { None, Up, Down, Left, Right, Home, End, Delete };

Flag FlagSet() {
  int n = DoorSession.KeyUp + DoorSession.KeyDown + DoorSession.KeyLeft + DoorSession.KeyRight +
          DoorSession.KeyHome + DoorSession.KeyEnd + DoorSession.KeyDelete;
  if (n > 1) return None;  // more than one flag is never right
  if (DoorSession.KeyUp) return Up;
  if (DoorSession.KeyDown) return Down;
  if (DoorSession.KeyLeft) return Left;
  if (DoorSession.KeyRight) return Right;
  if (DoorSession.KeyHome) return Home;
  if (DoorSession.KeyEnd) return End;
  if (DoorSession.KeyDelete) return Delete;
  return None;
}

struct KeyCase {
  const char* name;
  std::string local;   // PC keys typed on the local keyboard
  std::string remote;  // bytes from the caller
  int key;
  Flag flag;
  bool fromLocal;
};

TEST_F(InputTest, KeyTranslation) {
  const KeyCase cases[] = {
      {"plain caller key", "", "a", 'a', None, false},
      {"plain local key", "b", "", 'b', None, true},
      {"local first when both wait", "L", "R", 'L', None, true},
      {"local up", std::string("\0H", 2), "", 0, Up, true},
      {"local down", std::string("\0P", 2), "", 0, Down, true},
      {"local left", std::string("\0K", 2), "", 0, Left, true},
      {"local right", std::string("\0M", 2), "", 0, Right, true},
      {"local home", std::string("\0G", 2), "", 0, Home, true},
      {"local end", std::string("\0O", 2), "", 0, End, true},
      {"local delete", std::string("\0S", 2), "", 0, Delete, true},
      {"local F1 is its scan code", std::string("\0;", 2), "", 59, None, true},
      {"local DEL", "\x7f", "", 0, Delete, true},
      {"caller DEL", "", "\x7f", 0, Delete, false},
      {"caller up", "", "\x1b[A", 0, Up, false},
      {"caller down", "", "\x1b[B", 0, Down, false},
      {"caller right", "", "\x1b[C", 0, Right, false},
      {"caller left", "", "\x1b[D", 0, Left, false},
      {"caller home", "", "\x1b[H", 0, Home, false},
      {"caller end", "", "\x1b[K", 0, End, false},
      {"caller ESC x", "", "\x1bx", 'x', None, false},
      {"caller ESC [ alone", "", "\x1b[", '[', None, false},
      {"caller ESC O alone", "", "\x1bO", 'O', None, false},
      {"caller ESC ESC alone", "", "\x1b\x1b", 27, None, false},
      {"caller 255 is a key", "", "\xff", 255, None, false},
      // Cursor keys with modifiers, and VT terminals' application mode.
      {"caller ctrl+up", "", "\x1b[1;5A", 0, Up, false},
      {"caller shift+down", "", "\x1b[1;2B", 0, Down, false},
      {"caller alt+right", "", "\x1b[1;3C", 0, Right, false},
      {"caller ctrl+home", "", "\x1b[1;5H", 0, Home, false},
      {"caller SS3 up", "", "\x1bOA", 0, Up, false},
      {"caller SS3 down", "", "\x1bOB", 0, Down, false},
      {"caller SS3 right", "", "\x1bOC", 0, Right, false},
      {"caller SS3 left", "", "\x1bOD", 0, Left, false},
      {"caller alt+up as ESC ESC [ A", "", "\x1b\x1b[A", 0, Up, false},
      // Every other sequence is one key with no flag, never its characters.
      {"caller F1 (SS3)", "", "\x1bOP", 0, None, false},
      {"caller F1 with a modifier", "", "\x1bO5P", 0, None, false},
      {"caller F1 (Linux console)", "", "\x1b[[A", 0, None, false},
      {"caller F6", "", "\x1b[17~", 0, None, false},
      {"caller F12", "", "\x1b[24~", 0, None, false},
      {"caller ctrl+F5", "", "\x1b[15;5~", 0, None, false},
      {"caller page up", "", "\x1b[5~", 0, None, false},
      {"caller insert", "", "\x1b[2~", 0, None, false},
      {"caller SS3 home", "", "\x1bOH", 0, None, false},
      {"caller xterm end", "", "\x1b[F", 0, None, false},
      {"caller cursor position report", "", "\x1b[24;80R", 0, None, false},
      {"caller device attributes", "", "\x1b[?62;1;2;6c", 0, None, false},
      {"caller secondary attributes", "", "\x1b[>0;95;0c", 0, None, false},
      {"caller terminal name (DCS)", "",
       "\x1b"
       "P>|xterm(379)\x1b\\",
       0, None, false},
      {"caller DCS whose final is A", "", "\x1bPA\x1b\\", 0, None, false},
      {"caller ESC P alone", "", "\x1bP", 'P', None, false},
      {"caller A after an intermediate", "", "\x1b[1 A", 0, None, false},
      {"caller parameter after an intermediate", "", "\x1b[ 1A", 0, None, false},
      // A sequence cut short: by nothing more, by a byte that cannot be in
      // it (that byte is the key), or by a new sequence.
      {"caller ESC [ 1 and nothing", "", "\x1b[1", 0, None, false},
      {"caller ESC [ 1 then CR", "", "\x1b[1\r", '\r', None, false},
      {"caller ESC [ then a high byte", "", "\x1b[\xb3", 0xb3, None, false},
      {"caller ESC [ 1 then a new sequence", "", "\x1b[1\x1b[B", 0, Down, false},
      {"caller longest sequence", "",
       "\x1b[" + std::string(ControlSequence::kMaxBytes - 3, '1') + "A", 0, Up, false},
  };
  for (const KeyCase& c : cases) {
    line.PushReceived(c.remote);
    ConsoleInjectKeys(c.local);
    EXPECT_EQ(DoorReadKey(), c.key) << c.name;
    EXPECT_EQ(FlagSet(), c.flag) << c.name;
    EXPECT_EQ(DoorSession.LastKeyLocal, c.fromLocal) << c.name;
    // Drain whatever the case left (the caller's key when the local went first).
    while (KeyWaiting()) ReadKeyCode();
    while (line.CharAvailable()) line.GetChar();
  }
}

// Past its cap a sequence is dropped, one key with no flag, and what
// follows it is read by the next call.
TEST_F(InputTest, ASequencePastItsCapEndsThere) {
  line.PushReceived("\x1b[" + std::string(ControlSequence::kMaxBytes - 2, '1') + "Ax");
  EXPECT_EQ(DoorReadKey(), 0);
  EXPECT_EQ(FlagSet(), None);
  EXPECT_EQ(DoorReadKey(), 'A');
  EXPECT_EQ(DoorReadKey(), 'x');
}

// A caller's line on which each byte arrives only after the door has
// looked `misses` times and found nothing, each look waking the door as a
// byte arriving on the line does, so no wait lasts.
class DrippingLine : public RecordingComm {
 public:
  explicit DrippingLine(int misses) : misses_(misses) {}
  void Drip(const std::string& bytes) { pending_ += bytes; }
  bool CharAvailable() override {
    if (!RecordingComm::CharAvailable() && !pending_.empty()) {
      if (looks_++ < misses_) {
        platform::SetInputWake();
        return false;
      }
      looks_ = 0;
      PushReceived(pending_.substr(0, 1));
      pending_.erase(0, 1);
    }
    return RecordingComm::CharAvailable();
  }

 private:
  int misses_;
  int looks_ = 0;
  std::string pending_;
};

// A sequence whose bytes come one at a time, each within the waits, is one
// key; the plain key after it comes through alone.
TEST_F(InputTest, ASequenceArrivingByteByByteIsOneKey) {
  DrippingLine dripping(kEscapeWaitTries);  // replaces the fixture's line
  const std::pair<std::string, Flag> sequences[] = {
      {"\x1b[17~", None}, {"\x1b[1;5A", Up}, {"\x1bOP", None}, {"\x1bOD", Left}, {"\x1b[K", End}};
  for (const auto& [bytes, flag] : sequences) {
    dripping.Drip(bytes + "k");
    EXPECT_EQ(DoorReadKey(), 0) << bytes.substr(1);
    EXPECT_EQ(FlagSet(), flag) << bytes.substr(1);
    EXPECT_EQ(DoorReadKey(), 'k') << bytes.substr(1);
  }
}

TEST_F(InputTest, LoneEscFromCallerComesBackAfterAQuarterSecond) {
  line.PushReceived("\x1b");
  std::int64_t start = platform::MonotonicMs();
  EXPECT_EQ(DoorReadKey(), 27);
  std::int64_t took = platform::MonotonicMs() - start;
  EXPECT_GE(took, 200);
  EXPECT_LT(took, 1000);
}

TEST_F(InputTest, LocalModeReadsOnlyTheKeyboardAndReturnsEscUnchanged) {
  DoorSession.LocalMode = true;
  line.PushReceived("r");
  ConsoleInjectKeys("\x1b");
  EXPECT_EQ(DoorReadKey(), 27);
  EXPECT_TRUE(line.CharAvailable());  // the line was never read
  EXPECT_FALSE(ConnectionLost());
  DoorSession.HangupRequested = true;
  EXPECT_TRUE(ConnectionLost());
}

TEST_F(InputTest, KeyAvailableStampsLastKeyTimeBeforeTheKeyIsRead) {
  SetClock(12, 3, 0);
  line.PushReceived("k");
  EXPECT_TRUE(DoorKeyAvailable());
  EXPECT_EQ(DoorSession.LastKeyTime.minute, 3);
  EXPECT_TRUE(line.CharAvailable());
}

TEST_F(InputTest, NoKeyMeansFalseAfterAShortIdle) { EXPECT_FALSE(DoorKeyAvailable()); }

TEST_F(InputTest, CarrierLossEndsWithCode10AndLocalMessageOnly) {
  line.SetCarrier(false);
  DumpSentAtExit(&line);
  EXPECT_EXIT(DoorReadKey(), ::testing::ExitedWithCode(10), "SENT\\[\\]");
}

TEST_F(InputTest, CarrierLossMessageOnTheLocalConsole) {
  line.SetCarrier(false);
  EXPECT_EXIT(
      {
        struct Show {
          static void Row() { std::fprintf(stderr, "ROW[%s]", RowText(1).c_str()); }
        };
        platform::RegisterExitProc(Show::Row);
        DoorReadKey();
      },
      ::testing::ExitedWithCode(10), "ROW\\[% carrier dropped, returning to bbs \\.\\.\\.\\]");
}

struct LimitCase {
  const char* name;
  int startH, startM;
  int lastKeyH, lastKeyM;
  int nowH, nowM, nowS;
  std::int32_t limit;
  const char* sent;  // regex of what the caller receives
};

TEST_F(InputTest, LimitsEndTheSessionWithTheirTexts) {
  const LimitCase cases[] = {
      {"time up after ten whole minutes", 12, 0, 12, 9, 12, 10, 0, 10,
       "orry, time's up!  .*eturning to BBS \\.\\.\\.\r\n\a"},
      {"time up past midnight", 23, 50, 0, 4, 0, 5, 0, 15, "time's up"},
      {"inactivity after five minutes", 12, 0, 12, 0, 12, 5, 0, 60,
       "nactivity .*imeout, returning to bbs \\.\\.\\.\r\n\a"},
  };
  for (const LimitCase& c : cases) {
    DoorSession.StartTime = {c.startH, c.startM, 0, 0};
    DoorSession.LastKeyTime = {c.lastKeyH, c.lastKeyM, 0, 0};
    CallerInfo.TimeLimit = c.limit;
    SetClock(c.nowH, c.nowM, c.nowS);
    DumpSentAtExit(&line);
    EXPECT_EXIT(CheckSessionLimits(), ::testing::ExitedWithCode(0), c.sent) << c.name;
  }
}

TEST_F(InputTest, LimitsHoldJustBeforeTheirMinute) {
  DoorSession.StartTime = {12, 0, 0, 0};
  DoorSession.LastKeyTime = {12, 0, 0, 0};
  CallerInfo.TimeLimit = 10;
  SetClock(12, 4, 59);
  CheckSessionLimits();  // returns: 4 whole minutes without a key, 6 left
  EXPECT_EQ(DoorSession.LastShownMinutes, 6);
  SetClock(12, 9, 59);
  DoorSession.LastKeyTime = {12, 9, 0, 0};
  CheckSessionLimits();
  EXPECT_EQ(DoorSession.LastShownMinutes, 1);
  EXPECT_EQ(line.Sent(), "");
}

// How long the door sleeps with nothing arriving: to the next second with
// a console; headless, to the session clock's next minute or the moment
// the inactivity limit falls due, whichever comes first.
TEST_F(InputTest, IdleWaitLastsUntilTheNextMomentALimitCanFallDue) {
  struct Case {
    const char* name;
    bool console;
    platform::ClockReading start, lastKey, now;
    int ms;
  };
  const Case cases[] = {
      {"console: to the next second", true, {12, 0, 0, 0}, {12, 0, 0, 0}, {12, 0, 0, 50}, 501},
      {"console: never more than a second",
       true,
       {12, 0, 0, 0},
       {12, 0, 0, 0},
       {12, 0, 0, 0},
       1000},
      {"headless: a whole minute", false, {12, 0, 0, 0}, {12, 0, 0, 0}, {12, 0, 0, 0}, 60001},
      {"headless: the minute's rest", false, {12, 0, 0, 0}, {12, 0, 0, 0}, {12, 3, 30, 50}, 29501},
      {"headless: its last hundredth", false, {12, 0, 0, 0}, {12, 0, 0, 0}, {12, 0, 59, 99}, 11},
      {"headless: the session's own minutes",
       false,
       {11, 58, 30, 0},
       {12, 0, 0, 0},
       {12, 0, 0, 0},
       30001},
      {"headless: across midnight", false, {23, 59, 30, 0}, {23, 59, 30, 0}, {0, 0, 10, 0}, 20001},
      {"headless: inactivity due before the session's minute",
       false,
       {12, 0, 0, 0},
       {12, 0, 40, 0},
       {12, 5, 20, 0},
       20001},
      {"headless: inactivity not in its last minute",
       false,
       {12, 0, 0, 0},
       {12, 0, 40, 0},
       {12, 4, 20, 0},
       40001},
      {"headless: inactivity due now", false, {12, 0, 0, 0}, {12, 0, 0, 0}, {12, 5, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    DoorSession.StartTime = c.start;
    DoorSession.LastKeyTime = c.lastKey;
    EXPECT_EQ(IdleWaitMs(c.now, c.console), c.ms) << c.name;
  }
}

// A headless door at its menu sleeps a minute at a time (on the test clock
// the wait moves the clock on): each limit still ends the session at the
// very second it falls due.
TEST_F(InputTest, LimitsFallDueOnTimeWhileAHeadlessDoorSleeps) {
  struct Case {
    const char* name;
    platform::ClockReading start, lastKey, now;
    std::int32_t limit;
    const char* sent;   // what the caller receives
    const char* clock;  // the door's clock at the end
  };
  const Case cases[] = {
      {"inactivity",
       {12, 0, 0, 0},
       {12, 0, 0, 0},
       {12, 0, 0, 0},
       60,
       "nactivity ",
       " CLOCK[12:05:00.00]"},
      {"inactivity off the session's minutes",
       {12, 0, 0, 0},
       {12, 0, 40, 0},
       {12, 1, 0, 0},
       60,
       "nactivity ",
       " CLOCK[12:05:40.00]"},
      {"time limit",
       {11, 58, 30, 0},
       {12, 4, 0, 0},
       {12, 4, 10, 0},
       10,
       "time's up",
       " CLOCK[12:08:30.00]"},
  };
  for (const Case& c : cases) {
    DoorSession.StartTime = c.start;
    DoorSession.LastKeyTime = c.lastKey;
    CallerInfo.TimeLimit = c.limit;
    SetClock(c.now.hour, c.now.minute, c.now.second);
    DumpSentAtExit(&line);
    EXPECT_EXIT(DoorWaitForKey(), ::testing::ExitedWithCode(0), HoldsText({c.sent, c.clock}))
        << c.name;
  }
}

TEST_F(InputTest, TimeLimitIsTestedBeforeInactivity) {
  DoorSession.StartTime = {12, 0, 0, 0};
  DoorSession.LastKeyTime = {12, 0, 0, 0};
  CallerInfo.TimeLimit = 5;
  SetClock(12, 6, 0);
  DumpSentAtExit(&line);
  EXPECT_EXIT(CheckSessionLimits(), ::testing::ExitedWithCode(0), "time's up");
}

}  // namespace
