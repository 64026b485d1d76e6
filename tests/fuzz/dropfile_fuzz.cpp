// Fuzz entry point for the four drop-file readers: the first byte picks the
// kind, the rest is the file.  No crash, every text stays within its
// capacity, and a file is refused only for what refuses it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/drop_file.h"
#include "door/records.h"
#include "fuzz/fuzz_check.h"
#include "util/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int kind = (data[0] + 3) % 4 + 1;  // 1-4 as in the configuration
  DoorSettings = TDoorSettings{};
  CallerInfo = TCallerInfo{};
  DoorSession = TDoorSession{};
  DoorSession.NodeNumber = 1;
  TextFile file(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  const DropFault fault = ParseDropFile(kind, file);
  // Only a file with not one line is refused for that (0x1A ends a file).
  Check((fault == DropFault::NoLines) == (size == 1 || data[1] == 0x1A));
  Check(CallerInfo.UserName.size() <= cap::UserName);
  Check(CallerInfo.RealName.size() <= cap::RealName);
  Check(CallerInfo.Location.size() <= cap::Location);
  Check(CallerInfo.PhoneNumber.size() <= cap::PhoneNumber);
  Check(CallerInfo.BirthDate.size() <= cap::BirthDate);
  Check(DoorSettings.BbsSoftware.size() <= cap::BbsSoftware);
  // Port 0 and speed 0 mean local for the kinds that open a port themselves.
  if (kind != DropDoor32 && fault == DropFault::None &&
      (DoorSession.CommPort == 0 || DoorSession.BaudRate == 0)) {
    Check(DoorSession.LocalMode);
  }
  if (kind == DropDoor32 && fault == DropFault::None) {
    Check(DoorSession.DteRate == DoorSession.BaudRate);
  }
  if (kind != DropDoor32) Check(fault != DropFault::BadCommType);
  return 0;
}
