#include "door/records.h"

TDoorSettings DoorSettings;
TCallerInfo CallerInfo;
TDoorSession DoorSession;

std::string CutText(std::string_view value, std::size_t capacity) {
  return std::string(value.substr(0, capacity));
}

void AddCallSummary(std::string_view summary) {
  std::string text = CutText(summary, kCallSummaryLength);
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  std::string& all = DoorSession.CallSummary;
  if (all.size() + 2 + text.size() > kCallSummariesLength) return;
  all += "; ";
  all += text;
}
