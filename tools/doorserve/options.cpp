#include "tools/doorserve/options.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool ParseNumber(const std::string& text, int low, int high, int& out) {
  if (text.empty() || text.size() > 9) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return false;
  out = value;
  return true;
}

// Four numbers from 0 to 255 with dots between them, as the listening
// socket takes an address.
bool IsIpv4Address(const std::string& text) {
  int parts = 0;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = text.find('.', at);
    const std::string part = text.substr(at, end == std::string::npos ? end : end - at);
    int ignored = 0;
    if (part.size() > 3 || !ParseNumber(part, 0, 255, ignored)) return false;
    ++parts;
    if (end == std::string::npos) return parts == 4;
    at = end + 1;
  }
}

struct NumberOption {
  const char* name;
  int ServeOptions::*field;
  int low;
  int high;
  const char* range;  // what the refusal says
};

const NumberOption kNumbers[] = {
    {"--port", &ServeOptions::port, 0, 65535, "port must be 1 to 65535, or 0 for any free port"},
    {"--minutes", &ServeOptions::minutes, 0, 32767, "minutes must be 0 to 32767"},
    {"--max-callers", &ServeOptions::maxCallers, 1, kMaxNodes,
     "max-callers must be 1 to 255 (the door's node numbers)"},
};

struct TextOption {
  const char* name;
  std::string ServeOptions::*field;
};

const TextOption kTexts[] = {
    {"--bind", &ServeOptions::bind},
    {"--nodes", &ServeOptions::nodes},
    {"--door", &ServeOptions::door},
    {"--door-log", &ServeOptions::doorLog},
};

}  // namespace

std::vector<std::string> SplitOnBlanks(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  for (;;) {
    at = text.find_first_not_of(" \t", at);
    if (at == std::string::npos) return words;
    const std::size_t end = text.find_first_of(" \t", at);
    words.push_back(text.substr(at, end == std::string::npos ? end : end - at));
    if (end == std::string::npos) return words;
    at = end;
  }
}

bool ParseServeOptions(int argc, char** argv, ServeOptions& o, std::string* why) {
  auto refuse = [why](const std::string& text) {
    if (why != nullptr) *why = text;
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--once") {
      o.once = true;
      continue;
    }
    if (arg == "--raw") {
      o.raw = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      continue;
    }
    const NumberOption* number = nullptr;
    for (const NumberOption& n : kNumbers) {
      if (arg == n.name) number = &n;
    }
    const TextOption* text = nullptr;
    for (const TextOption& t : kTexts) {
      if (arg == t.name) text = &t;
    }
    if (number == nullptr && text == nullptr && arg != "--door-args") {
      return refuse("unknown option " + arg);
    }
    if (i + 1 >= argc) return refuse(arg + " needs a value");
    const std::string value = argv[++i];
    if (number != nullptr) {
      if (!ParseNumber(value, number->low, number->high, o.*number->field)) {
        return refuse(arg + " " + value + ": " + number->range);
      }
    } else if (text != nullptr) {
      if (value.empty()) return refuse(arg + " needs a value");
      if (arg == "--bind" && !IsIpv4Address(value)) {
        return refuse("--bind " + value +
                      ": the address must be an IPv4 address such as 127.0.0.1");
      }
      o.*text->field = value;
    } else {
      o.doorArgs = SplitOnBlanks(value);
    }
  }
  return true;
}

bool CheckServeSetup(ServeOptions& o, const std::string& self, std::string* why) {
  auto refuse = [why](const std::string& text) {
    if (why != nullptr) *why = text;
    return false;
  };
  // The program files here end as doorserve's own does (".exe" on Windows),
  // and a door named without that ending is found with it.
  const std::string ending = fs::path(self).extension().string();
  if (o.door.empty()) o.door = (fs::path(self).parent_path() / ("ansi" + ending)).string();
  std::error_code ec;
  const bool found =
      fs::exists(o.door, ec) ||
      (!ending.empty() && !fs::path(o.door).has_extension() && fs::exists(o.door + ending, ec));
  if (!found) return refuse("--door " + o.door + ": no such file (build the door first?)");
  if (fs::is_directory(o.door, ec)) return refuse("--door " + o.door + ": is a directory");
  if (!o.doorLog.empty() && !std::ofstream(o.doorLog, std::ios::app)) {
    return refuse("--door-log " + o.doorLog + ": cannot open it to append to");
  }
  return true;
}

const char* ServeUsage() {
  return "usage: doorserve [--port N] [--bind ADDR] [--raw] [--nodes DIR] [--door PATH]\n"
         "                 [--door-args TEXT] [--minutes N] [--max-callers N]\n"
         "                 [--door-log FILE] [--once]\n"
         "  --port N           TCP port to listen on (default 2323; 0 picks a free one)\n"
         "  --bind ADDR        IPv4 address to listen on (default 127.0.0.1)\n"
         "  --raw              hand each caller's socket to the door without negotiating\n"
         "                     telnet options first, as some boards do\n"
         "  --nodes DIR        where the node directories with door32.sys go (default: a\n"
         "                     temporary directory, removed at the end); several\n"
         "                     doorserves may share one: a node whose door runs is skipped\n"
         "  --door PATH        the door to run (default: ansi beside doorserve)\n"
         "  --door-args TEXT   more parameters for each door, split on blanks (no quotes,\n"
         "                     no shell), after /N<node> /P<dir> /G<dir>call.log\n"
         "  --minutes N        minutes left for each caller, in door32.sys (default 60)\n"
         "  --max-callers N    callers at once, 1 to 255 (default 250); one more is told\n"
         "                     \"all nodes are busy, try again later\" and let go\n"
         "  --door-log FILE    run every door without a console, its messages appended to FILE\n"
         "  --once             serve one caller, then exit with the door's exit code\n";
}
