#include "door/io/input.h"

#include <algorithm>

#include "comm/dispatch.h"
#include "door/io/control_sequence.h"
#include "door/io/output.h"
#include "door/io/status_bar.h"
#include "door/io/sysop_keys.h"
#include "door/records.h"
#include "platform/exit_codes.h"
#include "platform/process.h"
#include "platform/wait.h"
#include "screen/keys/console_keys.h"
#include "screen/keys/scan_codes.h"
#include "screen/presenter/presenter.h"
#include "util/door_clock.h"
#include "util/elapsed.h"
#include "util/local_write.h"

namespace {

// With a console the idle wait ends at every turn of the clock's second:
// the sysop watches it.
constexpr int kConsoleIdleMs = 1000;
// What an idle wait lasts when a limit is due already: the look that ends
// the door comes at once.
constexpr int kDueNowMs = 1;

// Milliseconds from `now` to the next turn of the clock's second, and one
// more: a reading's hundredths are cut, not rounded, so the wait surely
// ends inside the next second.
int MsToNextSecond(const platform::ClockReading& now) { return (100 - now.hundredths) * 10 + 1; }

// Milliseconds from `now` until the whole minutes since `since` next go up.
// The limits count whole seconds (ElapsedMinutesSince), so that is the
// moment the seconds since `since` next reach a multiple of 60.
int MsToNextMinuteSince(const ElapsedParts& since, const platform::ClockReading& now) {
  return (59 - since.seconds) * 1000 + MsToNextSecond(now);
}

ElapsedParts Since(const platform::ClockReading& then, const platform::ClockReading& now) {
  return ElapsedTime(now.hour, now.minute, now.second, then.hour, then.minute, then.second);
}

bool RemoteKeyWaiting() { return !DoorSession.LocalMode && CommCharAvailable(); }

// DoorKeyAvailable without the idle wait.
bool KeyReady() {
  platform::ResetInputWake();
  if (RemoteKeyWaiting() || KeyWaiting()) {
    DoorSession.LastKeyTime = LocalTime();
    return true;
  }
  return false;
}

// Wait for more of a caller's sequence: up to kEscapeWaitTries waits of
// kEscapeWaitMs while `ready` says nothing has come; each wait ends early
// when input arrives.
template <typename Ready>
bool AwaitMore(Ready ready) {
  for (int i = 0; i < kEscapeWaitTries; ++i) {
    if (ready()) return true;
    platform::WaitForInput(kEscapeWaitMs);
  }
  return ready();
}

// A byte from the line is there, with earlier wakes forgotten first so that
// a wait after it ends when the next byte comes.
bool RemoteByteReady() {
  platform::ResetInputWake();
  return RemoteKeyWaiting();
}

// The flag a complete sequence from the caller stands for: the cursor keys
// (with or without parameters, ESC [ 1 ; 5 A being Ctrl+Up) and, from VT
// terminals in their application mode, ESC O A to D.
bool* CursorFlag(const ControlSequence& seq) {
  if (!seq.WellFormed() || !seq.Intermediates().empty()) return nullptr;
  if (seq.SequenceKind() == ControlSequence::Kind::LinuxFunction ||
      seq.SequenceKind() == ControlSequence::Kind::Dcs) {
    return nullptr;
  }
  const bool ss3 = seq.SequenceKind() == ControlSequence::Kind::Ss3;
  switch (seq.Final()) {
    case 'A': return &DoorSession.KeyUp;
    case 'B': return &DoorSession.KeyDown;
    case 'C': return &DoorSession.KeyRight;
    case 'D': return &DoorSession.KeyLeft;
    case 'H': return ss3 ? nullptr : &DoorSession.KeyHome;
    case 'K': return ss3 ? nullptr : &DoorSession.KeyEnd;
    default: return nullptr;
  }
}

// The character after ESC that began a sequence of `kind`.
std::uint8_t Introducer(ControlSequence::Kind kind) {
  switch (kind) {
    case ControlSequence::Kind::Ss3: return 'O';
    case ControlSequence::Kind::Dcs: return 'P';
    case ControlSequence::Kind::Csi:
    case ControlSequence::Kind::LinuxFunction: break;
  }
  return '[';
}

// The caller's ESC and what follows it, read as one key: a whole control
// sequence is key 0 (with its cursor flag, if it has one), never its
// letters or digits; ESC and another character is that character.  A
// terminal's answer that comes after its question's time (a position
// report, device attributes, its name in a DCS) is such a sequence too, so
// it never picks a menu item.  Each
// next byte may come up to kEscapeWaitTries waits of kEscapeWaitMs later.
std::uint8_t ReadCallerSequence() {
  ControlSequence seq;
  seq.Feed(27);
  for (;;) {
    const ControlSequence::Stage stage = seq.CurrentStage();
    // After the ESC a key on either side ends the wait; inside a sequence
    // only the line's bytes count.
    const bool more =
        stage == ControlSequence::Stage::Escape ? AwaitMore(KeyReady) : AwaitMore(RemoteByteReady);
    if (!more || DoorSession.LocalMode) {
      // Nothing more came: ESC alone is ESC, ESC [ alone (or ESC O, ESC P)
      // its introducer, and a sequence cut short no key at all.
      if (stage == ControlSequence::Stage::Escape) return 27;
      if (stage == ControlSequence::Stage::Introducer) return Introducer(seq.SequenceKind());
      return 0;
    }
    const auto byte = static_cast<std::uint8_t>(CommGetChar());
    switch (seq.Feed(byte)) {
      case ControlSequence::Step::Pending: break;
      case ControlSequence::Step::Ordinary: return byte;
      case ControlSequence::Step::Overlong: return 0;
      case ControlSequence::Step::Complete:
        if (bool* flag = CursorFlag(seq)) *flag = true;
        return 0;
    }
  }
}

void ClearKeyFlags() {
  DoorSession.KeyUp = DoorSession.KeyDown = DoorSession.KeyLeft = DoorSession.KeyRight = false;
  DoorSession.KeyHome = DoorSession.KeyEnd = DoorSession.KeyDelete = false;
}

}  // namespace

int IdleWaitMs(const platform::ClockReading& now, bool console) {
  if (console) return std::min(MsToNextSecond(now), kConsoleIdleMs);
  // The minutes left go down at the session clock's minutes: the time
  // limit can only fall due then, and the status is kept up to date (and a
  // change of the system's clock noticed) at least once a minute.
  int ms = MsToNextMinuteSince(Since(DoorSession.StartTime, now), now);
  // The inactivity limit falls due at a minute of its own, in its last
  // minute sooner than the session clock's next one, maybe.
  const ElapsedParts idle = Since(DoorSession.LastKeyTime, now);
  const std::int32_t idleMinutes = idle.hours * 60 + idle.minutes;
  if (idleMinutes >= DoorSettings.InactivityMinutes) return kDueNowMs;
  if (idleMinutes + 1 == DoorSettings.InactivityMinutes) {
    ms = std::min(ms, MsToNextMinuteSince(idle, now));
  }
  return ms;
}

void DoorIdle() {
  const int ms = IdleWaitMs(LocalTime(), !ConsoleIsHeadless());
  if (platform::TestClockSet()) {
    // The door's clock is a test's: the wait moves it on instead, after a
    // look at what has arrived (as the door's own pauses do).
    platform::WaitForInput(0);
    platform::AdvanceTestClock(ms);
    return;
  }
  platform::WaitForInput(ms);
}

bool DoorKeyAvailable() {
  if (KeyReady()) return true;
  DoorIdle();
  return false;
}

// A key that came before the line went is still the caller's: it is taken
// first, and the lost carrier ends the call at the next wait.
void DoorWaitForKey() {
  for (;;) {
    CheckSessionLimits();
    if (KeyReady()) return;
    if (ConnectionLost()) CarrierDropExit();
    DoorIdle();
  }
}

std::uint8_t DoorReadKey() {
  for (;;) {
    ClearKeyFlags();
    std::uint8_t key = 0;
    DoorWaitForKey();

    DoorSession.LastKeyLocal = KeyWaiting();
    if (DoorSession.LastKeyLocal) {
      key = ReadKeyCode();
    } else if (!DoorSession.LocalMode) {
      key = static_cast<std::uint8_t>(CommGetChar());
    }
    if (key == 127) DoorSession.KeyDelete = true;

    if (key == 0 && DoorSession.LastKeyLocal) {
      // A local extended key: the sysop's keys first, then cursor keys.
      std::uint8_t scan = ReadKeyCode();
      HandleSysopKey(scan);
      if (DoorSession.SysopKeyHandled) {
        key = 0;
        if (!DoorSession.InChat) continue;
      }
      if (ConnectionLost()) CarrierDropExit();
      if (!DoorSession.SysopKeyHandled) {
        switch (scan) {
          case scancode::Up: DoorSession.KeyUp = true; break;
          case scancode::Down: DoorSession.KeyDown = true; break;
          case scancode::Left: DoorSession.KeyLeft = true; break;
          case scancode::Right: DoorSession.KeyRight = true; break;
          case scancode::Home: DoorSession.KeyHome = true; break;
          case scancode::End: DoorSession.KeyEnd = true; break;
          case scancode::Delete: DoorSession.KeyDelete = true; break;
          default: key = scan; break;
        }
      }
    }
    if (key == 127) key = 0;

    if (key == 27 && !DoorSession.LastKeyLocal) key = ReadCallerSequence();
    return key;
  }
}

void CheckSessionLimits() {
  std::int32_t left = TimeLeft();
  if (left <= 0) {
    DoorWritePipeLn(DoorSettings.TimeUpText);
    DoorBeep();
    NoteCallOutcome(CallOutcome::TimeUp);
    platform::HaltProcess(exitcode::Normal);
  }
  if (ElapsedMinutesSince(DoorSession.LastKeyTime) >= DoorSettings.InactivityMinutes) {
    DoorWritePipeLn(DoorSettings.InactivityText);
    DoorBeep();
    NoteCallOutcome(CallOutcome::Inactive);
    platform::HaltProcess(exitcode::Normal);
  }
  if (left != DoorSession.LastShownMinutes) {
    if (DoorSettings.StatusBarEnabled && !DoorSession.StatusHelpShown) UpdateStatusTime(left);
    DoorSession.LastShownMinutes = left;
  }
}

bool ConnectionLost() {
  if (DoorSession.LocalMode) return DoorSession.HangupRequested;
  return !CommCarrier();
}

void CarrierDropExit() {
  LocalWritePipe("|07% |03c|11arrier |03d|11ropped, |03r|11eturning |03t|11o |03b|11bs |08...\r\n");
  platform::WaitMs(1);
  NoteCallOutcome(CallOutcome::CarrierLost);
  platform::HaltProcess(exitcode::ConnectionLost);
}
