#pragma once
// The sysop's Alt keys on the local keyboard: chat, hang up, kick, help.
// Alt with a letter gives 0 and the letter's scan code
// (scancode::Letter, screen/keys/scan_codes.h).
#include <cstdint>

// Acts on `scan`, the code after a local 0, when it is one of the sysop's
// keys, and says so in DoorSession.SysopKeyHandled: Alt-C starts chat (or
// ends it, in chat), Alt-Z shows the help line in the status bar's place
// (or the bar again).  Alt-H hangs up and Alt-K sends the caller back: both
// end the process.
void HandleSysopKey(std::uint8_t scan);
