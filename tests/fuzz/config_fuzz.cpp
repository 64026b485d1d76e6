// Fuzz entry point for the configuration-file rules: any bytes in, either a
// fault or four lines within their lengths and a kind from 1 to 4.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/config_file.h"
#include "door/records.h"
#include "util/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TextFile file(std::string(reinterpret_cast<const char*>(data), size));
  ConfigParse parsed = ParseConfigText(file);
  const ConfigLines& lines = parsed.lines;
  if (lines.DropKind.size() > kConfigLineLength || lines.SysopName.size() > kConfigLineLength ||
      lines.BbsName.size() > kConfigLineLength || lines.DropDir.size() > kPathCapacity + 1) {
    std::abort();
  }
  if (parsed.fault == ConfigFault::None) {
    if (parsed.dropType < DropQuarn || parsed.dropType > DropDoor32) std::abort();
    if (lines.DropDir.empty()) std::abort();
    const char last = lines.DropDir.back();
    if (last != '/' && last != '\\') std::abort();
    StoreConfig(parsed);
    if (DoorSettings.SysopName.size() > cap::SysopName) std::abort();
    if (DoorSettings.BbsName.size() > cap::BbsName) std::abort();
  }
  return 0;
}
