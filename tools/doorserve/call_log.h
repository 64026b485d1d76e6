#pragma once
// The lines doorserve writes about its calls, on its standard error: one
// when a call comes and is given a node, one when it ends,
//
//   doorserve: node 2 127.0.0.1:50644 14:03:07 connected
//   doorserve: node 2 127.0.0.1:50644 14:03:07 65s exit 0 (time up) headless
//
// node, the caller's address, when the call came in (local time), then
// how long it lasted, how it ended, and whether the door had this terminal
// as its console ("console") or none ("headless"); and one for a caller
// who is turned away,
//
//   doorserve: 127.0.0.1:50646 14:03:09 refused: all nodes are busy (2 callers, --max-callers 2)
//
// Short, so that a line fits an 80-column terminal in the common cases.
#include <string>

struct CallRecord {
  int node = 0;
  std::string caller;   // address:port
  std::string started;  // HH:MM:SS
  long long ms = 0;     // duration
  bool doorRan = false;
  int exitCode = 0;     // when doorRan
  std::string outcome;  // when doorRan: the door's own words, when it gave them
  bool console = false;
  std::string instead;  // when no door ran: why
};

// The line when the call comes and is given a node; each line here ends in
// "\n".
std::string CallStartLine(const CallRecord& call);
// The line when the call ends: how it ended in the door's words when it
// gave them, else what its exit code means; "no door" and why when none
// ran.
std::string CallLogLine(const CallRecord& call);
// The line for a caller turned away, `why` saying why.
std::string RefusedCallLine(const CallRecord& call, const std::string& why);

// What a door's exit code means, in a few words (the README's table says
// more); a signal's end (or on Windows a console event's) in the system's
// words, and "unknown exit code" for any other.
std::string ExitCodeMeaning(int code);
