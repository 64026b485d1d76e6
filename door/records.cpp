#include "door/records.h"

TDoorSettings DoorSettings;
TCallerInfo CallerInfo;
TDoorSession DoorSession;

std::string CutText(std::string_view value, std::size_t capacity) {
  return std::string(value.substr(0, capacity));
}
