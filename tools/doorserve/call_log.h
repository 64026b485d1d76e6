#pragma once
// The one line doorserve writes for each call, on its standard error:
//
//   doorserve: node 2 127.0.0.1:50644 14:03:07 65s exit 10 (connection lost) headless
//
// node, the caller's address, when the call came in (local time), how long
// it lasted, how it ended, and whether the door had this terminal as its
// console ("console") or none ("headless").  Short, so that a line fits
// an 80-column terminal in the common cases.
#include <string>

struct CallRecord {
  int node = 0;
  std::string caller;   // address:port
  std::string started;  // HH:MM:SS
  long long ms = 0;     // duration
  bool doorRan = false;
  int exitCode = 0;  // when doorRan
  bool console = false;
  std::string instead;  // when no door ran: why
};

std::string CallLogLine(const CallRecord& call);

// What a door's exit code means, in the words of the README's table.
std::string ExitCodeMeaning(int code);
