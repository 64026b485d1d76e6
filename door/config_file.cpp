// Reading the four-line configuration file at start-up.
#include "door/config_file.h"

#include <string>
#include <string_view>

#include "door/records.h"
#include "door/startup_failure.h"
#include "platform/exit_codes.h"
#include "platform/process.h"
#include "util/files.h"
#include "util/paths.h"
#include "util/strings.h"

namespace {

constexpr std::string_view kTooFewLinesText =
    "|07% |03n|11ot enough lines in .cfg file!  read the docs!\r\n";
constexpr std::string_view kBadDropTypeText =
    "|07% |03i|11nvalid drop file type on line 1 of config file!\r\n";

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
  // Looked up in the current directory, the door's own folder (DoorInit).
  const std::string where = platform::CurrentDirectory() + name;
  if (!FileIsPresent(name)) {
    StartupFailure("|07% |03u|11nable to find |07" + name + "|11!\r\n",
                   "no ansi.cfg beside the door: looked for " + where, exitcode::ConfigMissing);
  }
  GuardedFile opened = OpenWithRetry(name);
  if (opened.fault != OpenFault::None) {
    RefuseStartupFile(
        where, opened,
        {"|07% |03u|11nable to find |07" + name + "|11!\r\n", exitcode::ConfigMissing,
         "|07% |03c|11onfig file too large!  read the docs!\r\n", exitcode::ConfigBad});
  }
  ConfigParse parsed = ParseConfigText(opened.text);
  switch (parsed.fault) {
    case ConfigFault::TooFewLines: StartupFailure(kTooFewLinesText, "", exitcode::ConfigBad);
    case ConfigFault::BadDropType: StartupFailure(kBadDropTypeText, "", exitcode::ConfigBad);
    case ConfigFault::None: break;
  }
  StoreConfig(parsed);
  return parsed.lines;
}
