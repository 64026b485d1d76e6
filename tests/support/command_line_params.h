#pragma once
// The process's command line set as main would set it, for the code that
// reads the door's parameters.  Needs no test framework (the fuzz targets
// use it too).
#include <string>
#include <vector>

#include "platform/process.h"

// The command line becomes the program's name ("ansi") and `params`.
inline void SetCommandLineParams(const std::vector<std::string>& params) {
  std::vector<std::string> args = {"ansi"};
  args.insert(args.end(), params.begin(), params.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  platform::SetCommandLine(static_cast<int>(args.size()), argv.data());
}
