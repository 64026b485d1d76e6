#include "door/line_startup.h"

#include "comm/dispatch.h"
#include "door/records.h"
#include "platform/process.h"
#include "util/alert.h"
#include "util/local_write.h"

namespace {

[[noreturn]] void LineFailure(const char* message) {
  LocalWritePipe(message);
  AlertTune();
  platform::HaltProcess(exitcode::PortNotOpened);
}

}  // namespace

void OpenLine() {
  if (DoorSession.LocalMode) return;
  if (DoorSession.StdioRequested) {
    // The board keeps the protocol and hands over standard input/output.
    CommCreate(kStdioLine);
    CommOpenHandle(CommHandle());
  } else if (DoorSettings.DropType == DropDoor32) {
    // Only serial and telnet handles can be taken over; anything else would
    // leave the door with no line to talk on.
    if (DoorSession.CommType != kSerialLine && DoorSession.CommType != kTelnetLine) {
      LineFailure("|07% |03u|11nknown comm type on line 1 of door32.sys!\r\n");
    }
    CommCreate(DoorSession.CommType);
    CommOpenHandle(platform::LineHandleFromNumber(DoorSession.CommPort));
  } else {
    CommCreate(kSerialLine);
    if (!CommOpenPort(static_cast<std::uint8_t>(DoorSession.CommPort), DoorSession.BaudRate, 8, 'N',
                      1)) {
      LineFailure("|07% |03e|11rror initializing fossil driver!\r\n");
    }
  }
  DoorSession.LineOpen = true;
}
