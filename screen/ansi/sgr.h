#pragma once
// PC text attributes as the terminal's colour sequences (SGR).
#include <cstdint>
#include <string>

// The ANSI colour number (0-7) of a dark PC colour (0-7): the two orders
// differ in the red and blue bits (PC 1 blue is ANSI 4, PC 4 red is ANSI 1).
int PcToAnsiColour(int pc);

// Appends the SGR sequence that changes the terminal from attribute `from`
// to `to`, naming only what differs: foreground 30-37 (dark, after a 22
// when it was bright) or 90-97 (bright), background 40-47, blink 5 (on) or
// 25 (off).  `from` < 0 means the terminal's colours are unknown: the
// sequence then resets first and names everything.  Appends nothing when
// `from` == `to`.
void AppendSgrChange(std::string& out, int from, std::uint8_t to);
