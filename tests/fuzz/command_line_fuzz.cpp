// Fuzz target for the door's command line.  Whatever parameters a board
// passes, ParseCommandLine leaves a node number from 1 to 255 (the last /N,
// kept in its byte), local mode asked for exactly when an /L is among the
// parameters looked at, /S exactly as StdioOptionGiven says, and the
// drop-file directory as the last /P gave it (cut to its capacity) ending
// in a separator, and the inactivity time-out of the last /I.
//
// Input: the parameters, separated by NUL bytes.  Inputs with a help option
// (/?, -h, --help) among the parameters looked at, or an /I outside 1 to 60
// before it, are skipped: the help and that /I end the process.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "door/command_line.h"
#include "door/config_file.h"
#include "door/records.h"
#include "fuzz/fuzz_check.h"
#include "screen/presenter/presenter.h"
#include "support/command_line_params.h"
#include "util/strings.h"

namespace {

// The option letter of a parameter, upper-cased, the help words as '?';
// 0 when it is none.
char Letter(const std::string& param) {
  const std::string word = ToUpperText(param.substr(0, kCommandParamLength));
  if (word == "--HELP") return '?';
  if (word == "--VERSION") return 'V';
  if (word.size() < 2 || (word[0] != '-' && word[0] != '/')) return 0;
  return word[1] == 'H' ? '?' : word[1];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ConsoleInit(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16384) return 0;
  std::vector<std::string> params;
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      params.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  params.push_back(current);
  if (params.size() > 24) params.resize(24);

  // What the parameters looked at ask for, read from the rules.
  bool local = false;
  bool stdio = false;
  int node = 1;
  int inactivity = 5;
  std::string dir;
  for (std::size_t i = 0; i < params.size() && i < kMaxCommandParams; ++i) {
    const std::string& p = params[i];
    switch (Letter(p)) {
      case '?': return 0;
      case 'L': local = true; break;
      case 'S': stdio = true; break;
      case 'N': {
        const std::string word = p.substr(0, kCommandParamLength);
        node = TextToNumber(ToUpperText(word.substr(2))) & 0xFF;
        if (node == 0) node = 1;
        break;
      }
      case 'P': dir = p.substr(2, kPathCapacity); break;
      case 'I': {
        const std::string digits = ToUpperText(p.substr(0, kCommandParamLength)).substr(2);
        inactivity = TextToNumber(digits);
        if (digits.empty() || inactivity < 1 || inactivity > 60) return 0;
        break;
      }
      default: break;
    }
  }
  if (dir.empty() || (dir.back() != '/' && dir.back() != '\\')) dir += '/';

  SetCommandLineParams(params);
  DoorSession = TDoorSession{};
  DoorSettings = TDoorSettings{};
  DoorSettings.InactivityMinutes = 5;
  ParseCommandLine();
  Check(DoorSettings.InactivityMinutes == inactivity);
  Check(DoorSession.NodeNumber >= 1);
  Check(DoorSession.NodeNumber == node);
  Check(DoorSession.LocalRequested == local);
  Check(!DoorSession.LocalMode);
  Check(DoorSession.StdioRequested == stdio);
  Check(StdioOptionGiven() == stdio);
  Check(DoorSettings.DropFilePath == dir);
  Check(DoorSettings.DropFilePath.size() <= kPathCapacity + 1);
  return 0;
}
