#pragma once
// The terminal report's questions, asked of the caller's terminal one after
// the other: each written to the caller alone (the sysop's mirror is not
// shown them), its answer read from the line within its time, every other
// byte that comes meanwhile dropped.  A silent terminal costs at most
// kQuestionMs a question and kReportMs in all; what is still waiting on the
// line when the questions end is dropped too, and an answer later still is
// one key that names nothing (door/io/input.h).
#include "app/terminal_findings.h"

constexpr int kQuestionMs = 1000;
constexpr int kReportMs = 5000;

// Returns what came of each question, asked in this order: a cursor
// position report; then, only if one came, the screen size, whether a clear
// homes the cursor, the wrap at the last column and the character set; the
// primary and secondary device attributes; the terminal's name; and on a
// telnet line the client's terminal type and window size.  In local mode
// nothing is asked.  A lost connection ends the door from here, as a key's
// wait would.
TerminalFindings AskTerminalQuestions();
