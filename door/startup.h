#pragma once
// Returns once the door can talk to the caller; ends the process when it
// cannot start.  Turns a freshly started door process into a running
// session: clock, call log, configuration, command line, caller data, line,
// status bar.
void DoorStartup();
