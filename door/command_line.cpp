// The door's command line and its help screen.
#include "door/command_line.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "door/config_file.h"
#include "door/records.h"
#include "door/startup_failure.h"
#include "door/version.h"
#include "platform/exit_codes.h"
#include "platform/process.h"
#include "screen/console/write.h"
#include "screen/presenter/presenter.h"
#include "util/local_write.h"
#include "util/paths.h"
#include "util/strings.h"

namespace {

// A plain line of the help: on the console, and on standard error when the
// console is headless, so the help is seen either way.
void HelpLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  ConsoleWrite(line);
  ConsoleLogText(line);
}

// The parameters looked at, each upper-cased and cut as the options read
// them.  `given` gets the same texts in the case they were given.
std::vector<std::string> ParamTable(std::vector<std::string>* given = nullptr) {
  const std::vector<std::string>& params = platform::CommandLineParams();
  std::vector<std::string> table;
  for (std::size_t i = 0; i < params.size() && i < kMaxCommandParams; ++i) {
    std::string cut = CutText(params[i], kPathCapacity + 2);
    table.push_back(ToUpperText(cut));
    if (given != nullptr) given->push_back(cut);
  }
  return table;
}

// The letter that selects the option of a parameter from the table: only
// the character after the prefix counts (/L, -l and /LOCAL alike); 0 for a
// parameter that is no option.  The words other programs answer to ask for
// the help (--help, -h) and the version (--version) as /? and /V do.
char OptionLetter(const std::string& param) {
  if (param == "--HELP") return '?';
  if (param == "--VERSION") return 'V';
  if (param.size() < 2 || (param[0] != '-' && param[0] != '/')) return 0;
  if (param[1] == 'H') return '?';
  return param[1];
}

bool OptionGiven(char letter) {
  for (const std::string& param : ParamTable()) {
    if (OptionLetter(param) == letter) return true;
  }
  return false;
}

// The node a parameter of the table selects: kept in the byte (/N257 is
// node 1), 0 (and nothing) meaning node 1.
int NodeOf(const std::string& word) {
  const auto node = static_cast<std::uint8_t>(TextToNumber(word.substr(2)) & 0xFF);
  return node == 0 ? 1 : node;
}

// /I<minutes>: stored when it is 1 to 60; otherwise the start-up ends, for
// a board that asked for another time-out must not get the default.
void ApplyInactivity(const std::string& word, const std::string& given) {
  const std::string digits = word.substr(2);
  const std::int32_t minutes = TextToNumber(digits);
  if (digits.empty() || minutes < kFewestInactivityMinutes || minutes > kMostInactivityMinutes) {
    StartupFailure("|07% |03i|11nactivity time-out out of range!\r\n",
                   given + ": the inactivity time-out /I<minutes> takes 1 to 60 minutes",
                   exitcode::ConfigBad);
  }
  DoorSettings.InactivityMinutes = minutes;
}

// `param` is an entry of the table; `given` the same text as it was given.
void ApplyParameter(const std::string& param, const std::string& given) {
  std::string word = CutText(param, kCommandParamLength);
  switch (OptionLetter(word)) {
    case 'P':
      // The directory runs to the end of the parameter, uncut, in the case
      // it was given: it is upper-cased where it is looked up, and shown to
      // the sysop as written.
      DoorSettings.DropFilePath = CutText(std::string_view(given).substr(2), kPathCapacity);
      break;
    case 'L': DoorSession.LocalRequested = true; break;
    case 'N': DoorSession.NodeNumber = static_cast<std::uint8_t>(NodeOf(word)); break;
    case 'S': DoorSession.StdioRequested = true; break;
    case 'A': DoorSession.ReportOffered = true; break;
    case 'I': ApplyInactivity(word, CutText(given, kCommandParamLength)); break;
    case '?': ShowCommandLineHelp();
    case 'V': break;  // answered before the start-up (VersionRequested)
    case 'G': break;  // taken before the start-up (TakeCallLogOption)
    default: break;
  }
}

}  // namespace

bool StdioOptionGiven() { return OptionGiven('S'); }
bool LocalOptionGiven() { return OptionGiven('L'); }

int NodeFromCommandLine() {
  int node = 1;
  for (const std::string& param : ParamTable()) {
    if (OptionLetter(param) == 'N') node = NodeOf(CutText(param, kCommandParamLength));
  }
  return node;
}

std::string CallLogOption() {
  std::vector<std::string> given;
  const std::vector<std::string> table = ParamTable(&given);
  std::string path;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (OptionLetter(table[i]) == 'G') path = given[i].substr(2);
  }
  return path;
}

void ParseCommandLine() {
  DoorSession.LocalRequested = false;
  DoorSession.LocalMode = false;
  DoorSession.NodeNumber = 1;
  std::vector<std::string> given;
  const std::vector<std::string> table = ParamTable(&given);
  for (std::size_t i = 0; i < table.size(); ++i) {
    ApplyParameter(table[i], given[i]);
    if (DoorSession.NodeNumber == 0) DoorSession.NodeNumber = 1;
  }
  DoorSettings.DropFilePath = WithDirectorySeparator(DoorSettings.DropFilePath);
}

bool VersionRequested() {
  for (const std::string& param : ParamTable()) {
    const char letter = OptionLetter(param);
    if (letter == '?') return false;
    if (letter == 'V') return true;
  }
  return false;
}

void ShowVersion() {
  const std::string line = "ansi " + std::string(DoorVersion()) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  platform::HaltProcess(exitcode::Normal);
}

void ShowCommandLineHelp() {
  HelpLine("");
  LocalWritePipe("|08[|10c|02ommand |10l|02ine |10h|02elp|08]\r\n");
  HelpLine("");
  // The whole path of the program file is shown, however long.
  LocalWritePipe(" |07usage: |10" + platform::ProgramFilePath() +
                 " |02[|08{|10-/|08}|02][|10command|02][|10paramaters|02]\r\n");
  HelpLine("");
  LocalWritePipe(" |07note: both \"/\" and \"-\" will work as the command line prefix\r\n");
  HelpLine("");
  SetTextColour(7);
  HelpLine(" Paramaters:");
  HelpLine("");
  HelpLine("   /L               : local mode (no modem i/o)");
  HelpLine("   /N<node #>       : load node <node #>");
  HelpLine("   /P<path>         : specify drop file path");
  HelpLine("   /?               : this help screen");
  HelpLine("   /S               : caller on standard input/output");
  HelpLine("");
  // Nobody called: the help leaves no line in a call log.
  NoteCallOutcome(CallOutcome::NotACall);
  platform::HaltProcess(exitcode::Normal);
}
