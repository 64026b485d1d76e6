// Fuzz entry point for the configuration-file rules: any bytes in, either a
// fault or four lines within their lengths and a kind from 1 to 4.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/config_file.h"
#include "door/records.h"
#include "fuzz/fuzz_check.h"
#include "util/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TextFile file(std::string(reinterpret_cast<const char*>(data), size));
  ConfigParse parsed = ParseConfigText(file);
  const ConfigLines& lines = parsed.lines;
  Check(lines.DropKind.size() <= kConfigLineLength);
  Check(lines.SysopName.size() <= kConfigLineLength);
  Check(lines.BbsName.size() <= kConfigLineLength);
  Check(lines.DropDir.size() <= kPathCapacity + 1);
  if (parsed.fault == ConfigFault::None) {
    Check(parsed.dropType >= DropQuarn && parsed.dropType <= DropDoor32);
    Check(!lines.DropDir.empty());
    const char last = lines.DropDir.back();
    Check(last == '/' || last == '\\');
    StoreConfig(parsed);
    Check(DoorSettings.SysopName.size() <= cap::SysopName);
    Check(DoorSettings.BbsName.size() <= cap::BbsName);
  }
  return 0;
}
