// door32.sys: the board leaves the line open and names its handle; the
// number lines may carry words after the number ("2 telnet").
#include "comm/line_kind.h"
#include "door/drop_file.h"
#include "door/records.h"
#include "util/files.h"
#include "util/strings.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// A blank or any control character ends a leading number.
bool EndsNumber(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte <= ' ' || byte == 0x7F;
}

// Comm types that do not fit the byte are stored as this one, which names
// no comm object, rather than wrapping round to a valid type (256 would
// read as kLocalLine).
constexpr std::uint8_t kUnknownCommType = 0xFF;

}  // namespace

std::int32_t LeadingNumber(const std::string& line, bool* isNumber) {
  std::size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  std::size_t end = start;
  while (end < line.size() && !EndsNumber(line[end])) ++end;
  const std::string_view number = std::string_view(line).substr(start, end - start);
  if (isNumber != nullptr) *isNumber = IsNumberText(number);
  return TextToNumber(number);
}

DropFault ParseDoor32(TextFile& file) {
  constexpr int kLastLine = 11;
  std::int32_t commType = 0;
  bool commTypeIsNumber = false;
  for (int line = 1; line <= kLastLine; ++line) {
    std::string text = file.ReadLine();
    switch (line) {
      case 1:
        commType = LeadingNumber(text, &commTypeIsNumber);
        DoorSession.CommType = commType >= 0 && commType <= 0xFF
                                   ? static_cast<std::uint8_t>(commType)
                                   : kUnknownCommType;
        break;
      case 2:  // the comm or socket handle the board leaves open
        DoorSession.CommPort = LeadingNumber(text);
        break;
      case 3: DoorSession.BaudRate = LeadingNumber(text); break;
      case 4: StoreText(DoorSettings.BbsSoftware, text, cap::BbsSoftware); break;
      case 5: CallerInfo.UserRecord = LeadingNumber(text); break;
      case 6: StoreText(CallerInfo.RealName, text, cap::RealName); break;
      case 7: StoreText(CallerInfo.UserName, text, cap::UserName); break;
      case 8: CallerInfo.SecurityLevel = LeadingNumber(text); break;
      case 9:  // the whole line, as in the other kinds
        CallerInfo.TimeLimit = LineNumber(text);
        break;
      default:  // 10, 11: not used by the door
        break;
    }
  }
  // A line 1 that holds no number at all is no comm type, and no 0: the
  // file is not a door32.sys, and must not start a session for nobody.
  if (!commTypeIsNumber) return DropFault::BadCommType;
  // Only the comm type decides local mode here: a handle of 0 is a valid
  // descriptor and a speed of 0 is what a socket line reports.
  if (commType == kLocalLine) DoorSession.LocalMode = true;
  DoorSession.DteRate = DoorSession.BaudRate;
  return DropFault::None;
}
