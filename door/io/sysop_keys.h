#pragma once
// The sysop's Alt keys on the local keyboard: chat, hang up, kick, help.
// Alt with a letter gives 0 and the letter's scan code
// (scancode::Letter, screen/keys/scan_codes.h).
#include <cstdint>

// Acts on `scan`, the code after a local 0, when it is Alt-C (chat),
// Alt-H (hang up), Alt-K (kick) or Alt-Z (help); reports through
// DoorSession.SysopKeyHandled.  Alt-H and Alt-K end the process.
void HandleSysopKey(std::uint8_t scan);
