// Reading the four-line configuration file at start-up.
#include "door/config_file.h"

#include <string_view>

#include "door/records.h"
#include "platform/process.h"
#include "screen/console_paths.h"
#include "util/alert.h"
#include "util/files.h"
#include "util/local_write.h"
#include "util/strings.h"

namespace {

constexpr std::string_view kTooFewLinesText =
    "|07% |03n|11ot enough lines in .cfg file!  read the docs!\r\n";
constexpr std::string_view kBadDropTypeText =
    "|07% |03i|11nvalid drop file type on line 1 of config file!\r\n";

[[noreturn]] void FailStartup(std::string_view message, int code) {
  LocalWritePipe(message);
  AlertTune();
  platform::HaltProcess(code);
}

}  // namespace

ConfigParse ParseConfigText(TextFile& file) {
  ConfigParse parsed;
  std::string* targets[] = {&parsed.lines.DropKind, &parsed.lines.DropDir, &parsed.lines.SysopName,
                            &parsed.lines.BbsName};
  for (int line = 0; line < 4; ++line) {
    if (file.AtEnd()) {
      parsed.fault = ConfigFault::TooFewLines;
      return parsed;
    }
    *targets[line] = file.ReadLine(line == 1 ? kPathCapacity : kConfigLineLength);
  }
  parsed.lines.DropDir = WithDirectorySeparator(parsed.lines.DropDir);

  // TextToNumber refuses any stray character, a trailing space included.
  std::int32_t kind = TextToNumber(parsed.lines.DropKind);
  if (kind < DropQuarn || kind > DropDoor32) {
    parsed.fault = ConfigFault::BadDropType;
    return parsed;
  }
  parsed.dropType = static_cast<std::uint8_t>(kind);
  return parsed;
}

void StoreConfig(const ConfigParse& parsed) {
  DoorSettings.DropType = parsed.dropType;
  DoorSettings.DropFilePath = parsed.lines.DropDir;
  StoreText(DoorSettings.SysopName, parsed.lines.SysopName, cap::SysopName);
  StoreText(DoorSettings.BbsName, parsed.lines.BbsName, cap::BbsName);
}

ConfigLines ReadConfigFile() {
  const std::string& name = DoorSettings.ConfigFileName;
  if (!FileIsPresent(name)) {
    FailStartup("|07% |03u|11nable to find |07" + name + "|11!\r\n", exitcode::ConfigMissing);
  }
  TextFile file = OpenWithRetry(name);
  ConfigParse parsed = ParseConfigText(file);
  switch (parsed.fault) {
    case ConfigFault::TooFewLines: FailStartup(kTooFewLinesText, exitcode::ConfigBad);
    case ConfigFault::BadDropType: FailStartup(kBadDropTypeText, exitcode::ConfigBad);
    case ConfigFault::None: break;
  }
  StoreConfig(parsed);
  return parsed.lines;
}
