#pragma once
// Cross-built tests run under an emulator (qemu-user), and the kernel cannot
// start another program built for that CPU by itself.  The build hands the
// emulator's command to the tests in the environment (DOOR_TEST_EMULATOR),
// and the programs the tests start (the door, the tools) go through it too.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/spawn.h"

// The emulator's command split at blanks; empty when the tests run natively.
inline std::vector<std::string> EmulatorCommand() {
  std::vector<std::string> words;
  const char* command = std::getenv("DOOR_TEST_EMULATOR");
  if (command == nullptr) return words;
  std::istringstream in(command);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

inline bool RunsEmulated() { return !EmulatorCommand().empty(); }

// A command line (program first) as it is started here: behind the
// emulator's command when the tests run emulated.
inline std::vector<std::string> UnderEmulator(std::vector<std::string> argv) {
  std::vector<std::string> full = EmulatorCommand();
  full.insert(full.end(), std::make_move_iterator(argv.begin()),
              std::make_move_iterator(argv.end()));
  return full;
}

// `request` made to start its program through the emulator when the tests
// run emulated.
inline void StartThroughEmulator(platform::SpawnRequest& request) {
  std::vector<std::string> argv = {request.path};
  argv.insert(argv.end(), request.args.begin(), request.args.end());
  argv = UnderEmulator(std::move(argv));
  request.path = argv.front();
  request.args.assign(argv.begin() + 1, argv.end());
}

// The program a program the tests started should start in turn (the board
// stand-in's --door): `program` itself when the tests run natively; under
// an emulator a script beside it, "<program>-emulated", that starts it
// through the emulator, since an emulated program's own exec goes to the
// kernel.
inline std::string StartableFromEmulated(const std::string& program) {
  const std::vector<std::string> emulator = EmulatorCommand();
  if (emulator.empty()) return program;
  std::string script = "#!/bin/sh\nexec";
  for (const std::string& word : UnderEmulator({program})) script += " '" + word + "'";
  script += " \"$@\"\n";
  const std::string path = program + "-emulated";
  std::ofstream(path) << script;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}
