// DORINFO<node>.DEF: the port on line 4, the caller's first and last name on
// lines 7 and 8.
#include "door/drop_file.h"
#include "door/records.h"
#include "util/files.h"
#include "util/strings.h"

namespace {
// The port of a DORINFO line is locked at this rate, whatever the file says.
constexpr std::int32_t kDorinfoDteRate = 38400;
}  // namespace

void ParseDorinfo(TextFile& file) {
  constexpr int kLastLine = 12;
  for (int line = 1; line <= kLastLine; ++line) {
    std::string text = file.ReadLine();
    switch (line) {
      case 4:
        DoorSession.CommPort = PortDigit(text);
        if (DoorSession.CommPort == 0) DoorSession.LocalMode = true;
        break;
      case 5:  // "38400 BAUD,N,8,1": the speed is the first word
        DoorSession.BaudRate = LineNumber(FirstWord(text));
        if (DoorSession.BaudRate == 0) DoorSession.LocalMode = true;
        break;
      case 7: StoreText(CallerInfo.UserName, text, cap::UserName); break;
      case 8:
        if (!text.empty()) {
          StoreText(CallerInfo.UserName, CallerInfo.UserName + " " + text, cap::UserName);
        }
        break;
      case 9: StoreText(CallerInfo.Location, text, cap::Location); break;
      case 11: CallerInfo.SecurityLevel = LineNumber(text); break;
      case 12: CallerInfo.TimeLimit = LineNumber(text); break;
      default:  // 1-3, 6, 10: not used by the door
        break;
    }
  }
  DoorSession.DteRate = kDorinfoDteRate;
}
