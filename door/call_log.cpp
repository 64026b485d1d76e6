// The call log: the line of one call, and its one write at the end.
#include "door/call_log.h"

#include <cstdio>

#include "comm/line_kind.h"
#include "door/command_line.h"
#include "door/io/status_bar.h"
#include "platform/error_text.h"
#include "platform/files.h"
#include "platform/process.h"
#include "util/files.h"

namespace {

std::string g_path;

// The name as it may stand between the line's quotes.
std::string SafeName(const std::string& name) {
  std::string safe = name;
  for (char& c : safe) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte < 0x20 || byte == 0x7F) c = kCallLogSafeChar;
  }
  return safe;
}

std::string OutcomeWords(const CallLogEntry& entry) {
  switch (entry.outcome) {
    case CallOutcome::Quit: return "quit";
    case CallOutcome::TimeUp: return "time up";
    case CallOutcome::Inactive: return "inactive";
    case CallOutcome::SysopHangup: return "hung up by the sysop";
    case CallOutcome::Kicked: return "kicked";
    case CallOutcome::CarrierLost: return "carrier lost";
    case CallOutcome::StartupFailed: return "start-up failed: " + SafeName(entry.detail);
    case CallOutcome::NotACall:
    case CallOutcome::Unknown: break;
  }
  return entry.signalName.empty() ? "error" : "signal " + entry.signalName;
}

}  // namespace

void CallLogInit() { platform::RegisterExitProc(WriteCallLog); }

void TakeCallLogOption() { g_path = FullPath(CallLogOption()); }

bool CallLogNamed() { return !g_path.empty(); }

const std::string& CallLogPath() { return g_path; }

std::string CallLogLine(const CallLogEntry& entry) {
  char when[64];
  const platform::CalendarReading& t = entry.when;
  std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return std::string(when) + " node " + std::to_string(entry.node) + " " + entry.kind + " \"" +
         SafeName(entry.caller) + "\" " + std::to_string(entry.minutes) + " min exit " +
         std::to_string(entry.exitCode) + ": " + OutcomeWords(entry) + SafeName(entry.summary) +
         "\n";
}

std::string CallLineKind() {
  if (StdioOptionGiven()) return "stdio";
  if (DoorSession.LocalMode || LocalOptionGiven()) return "local";
  switch (DoorSettings.DropType) {
    case DropQuarn:
    case DropDorinfo:
    case DropDoorSys: return "serial";
    case DropDoor32: return DoorSession.CommType == kSerialLine ? "serial" : "telnet";
    default: return "telnet";
  }
}

void WriteCallLog() {
  if (g_path.empty() || DoorSession.Outcome == CallOutcome::NotACall) return;
  CallLogEntry entry;
  entry.when = platform::SystemLocalDateTime();
  entry.node = DoorSession.NodeNumber != 0 ? DoorSession.NodeNumber : NodeFromCommandLine();
  entry.kind = CallLineKind();
  entry.caller = CallerInfo.UserName;
  entry.minutes = ElapsedMinutesSince(DoorSession.StartTime);
  entry.exitCode = platform::ExitCodeInForce() & 0xFF;
  entry.outcome = DoorSession.Outcome;
  entry.detail = DoorSession.OutcomeDetail;
  entry.signalName = platform::PendingSignalName();
  entry.summary = DoorSession.CallSummary;
  int error = 0;
  if (!platform::AppendToFile(g_path, CallLogLine(entry), &error)) {
    platform::WriteStdErr("% unable to write the call log " + g_path + ": " +
                          platform::ErrorMessage(error) + "\n");
  }
}
