// DOOR.SYS: up to 32 lines.  Boards of different ages end the file after
// line 19 or after line 25; the fields of lines past the end keep their
// values.
#include "door/drop_file.h"
#include "door/records.h"
#include "util/files.h"
#include "util/strings.h"

namespace {

// Lines up to here are read even past the end of the file (they read as
// empty); later ones only as far as the file goes.
constexpr int kLastRequiredLine = 19;
constexpr int kLastLine = 32;

void StoreDoorSysLine(int line, const std::string& text) {
  switch (line) {
    case 1:  // "COM2:"
      DoorSession.CommPort = PortDigit(text);
      if (DoorSession.CommPort == 0) DoorSession.LocalMode = true;
      break;
    case 2:
      DoorSession.BaudRate = LineNumber(text);
      if (DoorSession.BaudRate == 0) DoorSession.LocalMode = true;
      break;
    case 4:  // replaces the node from the command line; kept in the byte
      DoorSession.NodeNumber = static_cast<std::uint8_t>(LineNumber(text) & 0xFF);
      break;
    case 5: DoorSession.DteRate = LineNumber(text); break;
    case 10: StoreText(CallerInfo.UserName, text, cap::UserName); break;
    case 11: StoreText(CallerInfo.Location, text, cap::Location); break;
    case 12: StoreText(CallerInfo.PhoneNumber, text, cap::PhoneNumber); break;
    case 15: CallerInfo.SecurityLevel = LineNumber(text); break;
    case 19: CallerInfo.TimeLimit = LineNumber(text); break;
    case 26: CallerInfo.UserRecord = LineNumber(text); break;
    case 32: StoreText(CallerInfo.BirthDate, text, cap::BirthDate); break;
    default:  // not used by the door
      break;
  }
}

}  // namespace

void ParseDoorSys(TextFile& file) {
  for (int line = 1; line <= kLastLine; ++line) {
    if (line > kLastRequiredLine && file.AtEnd()) return;
    StoreDoorSysLine(line, file.ReadLine());
  }
}
