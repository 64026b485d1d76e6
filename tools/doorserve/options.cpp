#include "tools/doorserve/options.h"

#include <string>

namespace {

bool ParseNumber(const std::string& text, int low, int high, int& out) {
  try {
    std::size_t used = 0;
    const int value = std::stoi(text, &used);
    if (used != text.size() || value < low || value > high) return false;
    out = value;
    return true;
  } catch (...) { return false; }
}

}  // namespace

bool ParseServeOptions(int argc, char** argv, ServeOptions& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--once") {
      o.once = true;
    } else if (arg == "--raw") {
      o.raw = true;
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--port") {
      if (!value(v) || !ParseNumber(v, 0, 65535, o.port)) return false;
    } else if (arg == "--minutes") {
      if (!value(v) || !ParseNumber(v, 0, 32767, o.minutes)) return false;
    } else if (arg == "--bind") {
      if (!value(o.bind)) return false;
    } else if (arg == "--nodes") {
      if (!value(o.nodes)) return false;
    } else if (arg == "--door") {
      if (!value(o.door)) return false;
    } else if (arg == "--door-log") {
      if (!value(o.doorLog)) return false;
    } else {
      return false;
    }
  }
  return true;
}

const char* ServeUsage() {
  return "usage: doorserve [--port N] [--bind ADDR] [--raw] [--nodes DIR] [--door PATH]\n"
         "                 [--minutes N] [--door-log FILE] [--once]\n"
         "  --port N         TCP port to listen on (default 2323; 0 picks a free one)\n"
         "  --bind ADDR      IPv4 address to listen on (default 127.0.0.1)\n"
         "  --raw            hand each caller's socket to the door without negotiating\n"
         "                   telnet options first, as some boards do\n"
         "  --nodes DIR      where the node directories with door32.sys go (default: a\n"
         "                   temporary directory, removed at the end)\n"
         "  --door PATH      the door to run (default: ansi beside doorserve)\n"
         "  --minutes N      minutes left for each caller, in door32.sys (default 60)\n"
         "  --door-log FILE  run every door without a console, its messages appended to FILE\n"
         "  --once           serve one caller, then exit with the door's exit code\n";
}
