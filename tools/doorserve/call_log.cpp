#include "tools/doorserve/call_log.h"

#include "door/records.h"

namespace {

// The name of the signals a door is likely to end by.
const char* SignalName(int sig) {
  switch (sig) {
    case 1: return "SIGHUP";
    case 2: return "SIGINT";
    case 3: return "SIGQUIT";
    case 6: return "SIGABRT";
    case 9: return "SIGKILL";
    case 11: return "SIGSEGV";
    case 13: return "SIGPIPE";
    case 15: return "SIGTERM";
    default: return nullptr;
  }
}

std::string Who(const CallRecord& c) { return c.caller + " " + c.started; }

}  // namespace

std::string ExitCodeMeaning(int code) {
  switch (code) {
    case exitcode::Normal: return "normal end";
    case exitcode::ConfigMissing: return "configuration file missing";
    case exitcode::ConfigBad: return "configuration file too short or bad drop-file kind";
    case exitcode::FileUnreadable: return "configuration or drop file unreadable";
    case exitcode::DropFileMissing: return "drop file missing";
    case exitcode::PortNotOpened: return "line not opened";
    case exitcode::ConnectionLost: return "connection lost";
    case exitcode::Kicked: return "sent back to the board by the sysop";
    case 127: return "door could not be started";
    default: break;
  }
  if (code > 128 && code < 128 + 65) {
    const int sig = code - 128;
    const char* name = SignalName(sig);
    return "ended by signal " + std::to_string(sig) +
           (name != nullptr ? " (" + std::string(name) + ")" : std::string());
  }
  return "unknown exit code";
}

std::string CallStartLine(const CallRecord& c) {
  return "doorserve: node " + std::to_string(c.node) + " " + Who(c) + " connected\n";
}

std::string CallLogLine(const CallRecord& c) {
  std::string line = "doorserve: node " + std::to_string(c.node) + " " + Who(c) + " " +
                     std::to_string((c.ms + 500) / 1000) + "s ";
  if (c.doorRan) {
    line += "exit " + std::to_string(c.exitCode) + " (" +
            (c.outcome.empty() ? ExitCodeMeaning(c.exitCode) : c.outcome) + ") " +
            (c.console ? "console" : "headless");
  } else {
    line += "no door: " + c.instead;
  }
  return line + "\n";
}

std::string RefusedCallLine(const CallRecord& c, const std::string& why) {
  return "doorserve: " + Who(c) + " refused: " + why + "\n";
}
