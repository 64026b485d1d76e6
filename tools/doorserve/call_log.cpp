#include "tools/doorserve/call_log.h"

#include "platform/exit_codes.h"
#include "platform/spawn.h"

namespace {

std::string Who(const CallRecord& c) { return c.caller + " " + c.started; }

}  // namespace

std::string ExitCodeMeaning(int code) {
  switch (code) {
    case exitcode::Normal: return "normal end";
    case exitcode::ConfigMissing: return "configuration file missing";
    case exitcode::ConfigBad: return "bad configuration or command line";
    case exitcode::FileUnreadable: return "configuration or drop file unreadable";
    case exitcode::DropFileMissing: return "drop file missing";
    case exitcode::PortNotOpened: return "line not opened";
    case exitcode::ConnectionLost: return "connection lost";
    case exitcode::Kicked: return "sent back to the board by the sysop";
    case 127: return "door could not be started";
    default: break;
  }
  // A signal, or on Windows a console event, in the system's own words.
  std::string ended = platform::ChildEndMeaning(code);
  if (!ended.empty()) return ended;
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
