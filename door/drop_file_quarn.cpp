// QUARN<node>.SYS: fourteen lines, caller first, line data after.
#include "door/drop_file.h"
#include "door/records.h"
#include "util/files.h"
#include "util/strings.h"

void ParseQuarn(TextFile& file) {
  constexpr int kLastLine = 14;
  for (int line = 1; line <= kLastLine; ++line) {
    std::string text = file.ReadLine();
    switch (line) {
      case 1: CallerInfo.UserRecord = LineNumber(text); break;
      case 2: StoreText(CallerInfo.UserName, text, cap::UserName); break;
      case 3: StoreText(CallerInfo.RealName, text, cap::RealName); break;
      case 4: StoreText(CallerInfo.Location, text, cap::Location); break;
      case 6: CallerInfo.TimeLimit = LineNumber(text); break;
      case 7: CallerInfo.SecurityLevel = LineNumber(text); break;
      case 10:
        DoorSession.CommPort = LineNumber(text);
        if (DoorSession.CommPort == 0) DoorSession.LocalMode = true;
        break;
      case 11:
        DoorSession.BaudRate = LineNumber(text);
        if (DoorSession.BaudRate == 0) DoorSession.LocalMode = true;
        break;
      case 12: DoorSession.DteRate = LineNumber(text); break;
      case 13: StoreText(CallerInfo.PhoneNumber, text, cap::PhoneNumber); break;
      case 14: StoreText(CallerInfo.BirthDate, text, cap::BirthDate); break;
      default:  // 5, 8, 9: not used by the door
        break;
    }
  }
}
