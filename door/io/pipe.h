#pragma once
// Pipe colour codes and the minimal ANSI colour sequences.
#include <cstdint>
#include <string_view>

// The current colours, as the console's TextAttribute holds them (with the
// blink bit set the background reads 8 higher).
std::uint8_t CurrentForeground();
std::uint8_t CurrentBackground();
// Changes the colour on both screens, sending the caller the shortest SGR
// sequence that does it: bold for a bright foreground, every attribute off
// on the way back to a dark one.  Nothing is sent for the colour in use.
void SetForeground(std::uint8_t colour);
void SetBackground(std::uint8_t colour);
void SetColours(std::uint8_t foreground, std::uint8_t background);
// True when `window`, the text from the current position on, starts with a
// pipe code ("|00" to "|23", "|B0" to "|B7", the letter in either case),
// whose colour is then set on both screens; false, changing nothing,
// otherwise.  Only its first three characters count.
bool ParsePipeCode(std::string_view window);
