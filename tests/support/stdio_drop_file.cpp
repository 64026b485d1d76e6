#include "support/stdio_drop_file.h"

#include <fstream>

std::string StdioDoor32(int minutes) {
  std::ifstream in(std::string(DOOR_SOURCE_DIR) +
                   "/tests/fixtures/dropfiles/synchronet-linux-stdio/DOOR32.SYS");
  std::string out;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += (n == 9 ? std::to_string(minutes) : line) + "\n";
  }
  return out;
}
