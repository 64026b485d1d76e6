#pragma once
// Runs chat between the sysop and the caller until the sysop's Alt-C ends
// it: each side's keys are echoed on both screens in its own colours.  Runs
// nested inside DoorReadKey, which the sysop's Alt-C started it from; the
// limits and the carrier still end the call from here.
void ChatMode();
