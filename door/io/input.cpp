#include "door/io/input.h"

#include "comm/dispatch.h"
#include "door/io/output.h"
#include "door/io/status_bar.h"
#include "door/io/sysop_keys.h"
#include "door/records.h"
#include "platform/process.h"
#include "platform/wait.h"
#include "screen/console_keys.h"
#include "screen/console_services.h"
#include "util/local_write.h"

namespace {

// Longest idle wait: the limits only change when the clock's second does,
// so waking once a second notices them within the second they fall due,
// with one wake-up a second on an idle line.
constexpr int kMaxIdleMs = 1000;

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

void ClearKeyFlags() {
  DoorSession.KeyUp = DoorSession.KeyDown = DoorSession.KeyLeft = DoorSession.KeyRight = false;
  DoorSession.KeyHome = DoorSession.KeyEnd = DoorSession.KeyDelete = false;
}

}  // namespace

void DoorIdle() {
  platform::ClockReading now = LocalTime();
  int untilNextSecond = (100 - now.hundredths) * 10 + 1;
  platform::WaitForInput(untilNextSecond < kMaxIdleMs ? untilNextSecond : kMaxIdleMs);
}

bool DoorKeyAvailable() {
  if (KeyReady()) return true;
  DoorIdle();
  return false;
}

void DoorWaitForKey() {
  do {
    CheckSessionLimits();
    if (ConnectionLost()) CarrierDropExit();
  } while (!DoorKeyAvailable());
}

std::uint8_t DoorReadKey() {
  for (;;) {
    ClearKeyFlags();
    std::uint8_t key = 0;
    DoorWaitForKey();
    if (ConnectionLost()) CarrierDropExit();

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
          case 72: DoorSession.KeyUp = true; break;
          case 80: DoorSession.KeyDown = true; break;
          case 75: DoorSession.KeyLeft = true; break;
          case 77: DoorSession.KeyRight = true; break;
          case 71: DoorSession.KeyHome = true; break;
          case 79: DoorSession.KeyEnd = true; break;
          case 83: DoorSession.KeyDelete = true; break;
          default: key = scan; break;
        }
      }
    }
    if (key == 127) key = 0;

    if (key == 27 && !DoorSession.LastKeyLocal) {
      // The caller's cursor sequences: ESC [ A/B/C/D/H/K.
      if (AwaitMore(KeyReady) && !DoorSession.LocalMode) {
        key = static_cast<std::uint8_t>(CommGetChar());
        if (key == '[' && AwaitMore([] { return CommCharAvailable(); })) {
          key = static_cast<std::uint8_t>(CommGetChar());
        }
        switch (key) {
          case 'A':
            DoorSession.KeyUp = true;
            key = 0;
            break;
          case 'B':
            DoorSession.KeyDown = true;
            key = 0;
            break;
          case 'C':
            DoorSession.KeyRight = true;
            key = 0;
            break;
          case 'D':
            DoorSession.KeyLeft = true;
            key = 0;
            break;
          case 'H':
            DoorSession.KeyHome = true;
            key = 0;
            break;
          case 'K':
            DoorSession.KeyEnd = true;
            key = 0;
            break;
          default: break;
        }
      }
    }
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
  platform::SleepMs(1);
  NoteCallOutcome(CallOutcome::CarrierLost);
  platform::HaltProcess(exitcode::ConnectionLost);
}
