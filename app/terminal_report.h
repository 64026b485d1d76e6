#pragma once
// The automatic terminal report (menu key "5" with /A): the door asks the
// caller's terminal about itself (terminal_questions.h) and shows what it
// answered, one line a question, then the pause of the test screens.  The
// call's record gets a summary of it for the call log.
void TerminalReport();
