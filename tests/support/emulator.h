#pragma once
// Cross-built tests run under an emulator (qemu-user), and the kernel cannot
// start another program built for that CPU by itself.  The build hands the
// emulator's command to the tests in the environment (DOOR_TEST_EMULATOR),
// and the programs the tests start (the door, the tools) go through it too.
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
