#include "door/io/sysop_keys.h"

#include "comm/dispatch.h"
#include "door/io/chat.h"
#include "door/io/output.h"
#include "door/io/status_bar.h"
#include "door/records.h"
#include "platform/exit_codes.h"
#include "platform/process.h"
#include "screen/keys/scan_codes.h"
#include "util/door_clock.h"

namespace {

// A modem that ignores DTR still hangs up on the Hayes escape and ATH0.
[[noreturn]] void HangUp() {
  DoorSession.HangupRequested = true;
  if (DoorSession.LocalMode) {
    NoteCallOutcome(CallOutcome::SysopHangup);
    platform::HaltProcess(exitcode::Normal);
  }
  CommSetDtr(false);
  SleepMs(2000);
  if (CommCarrier()) {
    SendRemote("+++");
    SleepMs(1000);
    SendRemote("ATH0\r");
    SleepMs(1000);
  }
  CommSetDtr(false);
  NoteCallOutcome(CallOutcome::SysopHangup);
  platform::HaltProcess(exitcode::Normal);
}

}  // namespace

void HandleSysopKey(std::uint8_t scan) {
  DoorSession.SysopKeyHandled = false;
  switch (scan) {
    case scancode::Letter('C'):
      DoorSession.SysopKeyHandled = true;
      if (!DoorSession.InChat) {
        ChatMode();
      } else {
        DoorSession.ChatEndRequested = true;
      }
      break;
    case scancode::Letter('H'): HangUp();
    case scancode::Letter('Z'):
      if (DoorSession.StatusHelpShown) {
        DrawStatusBar();
        DoorSession.StatusHelpShown = false;
      } else {
        DrawStatusHelp();
      }
      DoorSession.SysopKeyHandled = true;
      break;
    case scancode::Letter('K'):
      DoorWritePipeLn(DoorSettings.KickText);
      NoteCallOutcome(CallOutcome::Kicked);
      platform::HaltProcess(exitcode::Kicked);
    default: break;
  }
}
