#pragma once
// The door's own record of a call, read back: the one line its call log
// switch (/G<file>) appends when the call ends,
//
//   2025-03-14 21:07:55 node 2 telnet "Test Caller" 3 min exit 0: time up
//
// date and time, node, the kind of line, the caller's name in quotes, the
// minutes in the door, the exit code and the outcome in words (quit, time
// up, inactive, hung up by the sysop, kicked, carrier lost, signal SIGHUP,
// start-up failed: what), and after it any summaries the door adds, each
// led by "; ".  The door knows how a call ended where its exit code alone
// does not tell (exit 0 is a quit, the time up and an inactive caller
// alike).
#include <string>
#include <string_view>

struct DoorCallLine {
  std::string date;  // YYYY-MM-DD
  std::string time;  // HH:MM:SS
  int node = 0;
  std::string kind;    // telnet, serial, stdio, local
  std::string caller;  // as it stood between the quotes
  int minutes = 0;
  int exitCode = 0;
  std::string outcome;  // up to the first "; "
  std::string summary;  // from it on, "; " included; empty when none
};

// Reads `line` (without its newline; a CR before it is allowed) into `out`;
// false when it is not such a line.  A name holding quotes is taken up to
// the last quote that the minutes follow.
bool ParseDoorCallLine(std::string_view line, DoorCallLine& out);

// The outcome the door gave (without its summaries, which are longer than a
// log line of doorserve's should be) for a call that ended with `exitCode`,
// from the text of the call's log file: its last whole line, when that line
// reads as above and names the same exit code; empty otherwise (no line, a
// cut line, or a door that was ended before it could write one).
std::string DoorOutcome(std::string_view logText, int exitCode);
