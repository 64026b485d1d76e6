#pragma once
// The call log: when /G<file> is on the board's command line, one line per
// call is appended to that file at the end of the call, whatever the end,
// so that the sysop can read who was on which node, how long, and how the
// call ended.  Nodes may share the file: each line goes in with one write.
// A log that cannot be written never stops the door: one message on
// standard error, and the door ends as it would have.
//
//   2026-01-02 13:45:07 node 3 telnet "Pat Rowan" 12 min exit 0: quit
//
// The date and time are those of the end.  The line kind is telnet,
// serial, stdio or local; in the caller's name every double quote and
// control character is replaced (see kCallLogSafeChar).  The outcome is
// one of: quit, time up, inactive, hung up by the sysop, kicked, carrier
// lost, signal <NAME> (SIGTERM ...; on Windows the console event,
// CTRL_C_EVENT ...), start-up failed: <what>; a start-up that failed before
// anything was said of it, or an end nobody foresaw, reads "error".  Any
// summaries other features added (AddCallSummary, door/records.h) follow
// as "; <summary>".
#include <string>

#include "door/records.h"
#include "platform/clock.h"

// What stands in for a double quote or a control character in a name.
constexpr char kCallLogSafeChar = '\'';

// Registers the log's writer as an exit procedure.  Called before any other
// exit procedure is registered, so that it runs last, with the exit code
// final and the caller's line already handed back.
void CallLogInit();

// Takes /G<file> from the command line (the last one counts); a relative
// name counts from the current directory, the door's own folder.  /G
// without a name names no log.
void TakeCallLogOption();
// Whether a log is named, and its whole path ("" for none).
bool CallLogNamed();
const std::string& CallLogPath();

// One call as its line says it.
struct CallLogEntry {
  platform::CalendarReading when;
  int node = 0;
  std::string kind;    // telnet, serial, stdio, local
  std::string caller;  // as the drop file or the login gave it
  int minutes = 0;
  int exitCode = 0;
  CallOutcome outcome = CallOutcome::Unknown;
  std::string detail;      // for a failed start-up
  std::string signalName;  // for an end by a signal (an Unknown outcome)
  std::string summary;     // "; "-led summaries, as DoorSession.CallSummary keeps them
};

// The whole line, "\n" included.
std::string CallLogLine(const CallLogEntry& entry);

// The line kind of this call from the door's records and the command line.
std::string CallLineKind();

// Appends this call's line to the log: the exit procedure CallLogInit
// registers.  Writes nothing without a log or after the command-line help
// (no call); a failed write is one message on standard error.
void WriteCallLog();
