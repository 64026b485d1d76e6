#pragma once
// Code page 437, the PC's character set, and its Unicode equivalents.
#include <cstdint>
#include <string_view>

// The Unicode character a PC shows for `ch`: the PC glyphs for the control
// codes (0x01 smiling face ... 0x1F down triangle, 0x7F house), box drawing,
// Greek and so on.  0x00 is a space, 0xFF a no-break space.
char32_t Cp437ToUnicode(std::uint8_t ch);

// The glyph for `ch` as the terminal is sent it: UTF-8, with 0x00 and 0xFF
// shown as a plain space (both are blank on a PC screen).
std::string_view Cp437Glyph(std::uint8_t ch);

// The code page 437 byte for a character typed as Unicode, or -1 when the
// code page has none.  Only printable characters count: the PC glyphs of the
// control codes and of 0x7F give -1, because typing one must not produce a
// control key; so does U+03B1 (0xE0), which a PC keyboard reports as the
// prefix of an extended key.
int UnicodeToCp437(char32_t cp);
