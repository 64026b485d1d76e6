#pragma once
// Turns a freshly started door process into a running session: clock,
// configuration, command line, caller data, line, status bar.  Returns when
// the door can talk to the caller, or ends the process.
void DoorStartup();
