// Fuzz target for the door's command line.  Whatever parameters a board
// passes, ParseCommandLine leaves a node number from 1 to 255 (the last /N,
// kept in its byte), local mode asked for exactly when an /L is among the
// parameters looked at, /S exactly as StdioOptionGiven says, and the
// drop-file directory as the last /P gave it (cut to its capacity) ending
// in a separator.
//
// Input: the parameters, separated by NUL bytes.  Inputs with /? among the
// parameters looked at are skipped: the help ends the process.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "door/command_line.h"
#include "door/config_file.h"
#include "door/records.h"
#include "fuzz/fuzz_check.h"
#include "screen/presenter.h"
#include "support/command_line_params.h"
#include "util/strings.h"

namespace {

// The option letter of a parameter, upper-cased; 0 when it is none.
char Letter(const std::string& param) {
  if (param.size() < 2 || (param[0] != '-' && param[0] != '/')) return 0;
  const char c = param[1];
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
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
      default: break;
    }
  }
  if (dir.empty() || (dir.back() != '/' && dir.back() != '\\')) dir += '/';

  SetCommandLineParams(params);
  DoorSession = TDoorSession{};
  DoorSettings = TDoorSettings{};
  ParseCommandLine();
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
