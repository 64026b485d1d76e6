// Fuzz entry point for the four drop-file readers: the first byte picks the
// kind, the rest is the file.  No crash, and every text stays within its
// capacity.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/drop_file.h"
#include "door/records.h"
#include "util/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int kind = (data[0] + 3) % 4 + 1;  // 1-4 as in the configuration
  DoorSettings = TDoorSettings{};
  CallerInfo = TCallerInfo{};
  DoorSession = TDoorSession{};
  DoorSession.NodeNumber = 1;
  TextFile file(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  ParseDropFile(kind, file);
  if (CallerInfo.UserName.size() > cap::UserName || CallerInfo.RealName.size() > cap::RealName ||
      CallerInfo.Location.size() > cap::Location ||
      CallerInfo.PhoneNumber.size() > cap::PhoneNumber ||
      CallerInfo.BirthDate.size() > cap::BirthDate ||
      DoorSettings.BbsSoftware.size() > cap::BbsSoftware) {
    std::abort();
  }
  // Port 0 and speed 0 mean local for the kinds that open a port themselves.
  if (kind != DropDoor32 && (DoorSession.CommPort == 0 || DoorSession.BaudRate == 0) &&
      !DoorSession.LocalMode) {
    std::abort();
  }
  if (kind == DropDoor32 && DoorSession.DteRate != DoorSession.BaudRate) std::abort();
  return 0;
}
