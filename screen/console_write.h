#pragma once
// Writing on the local console: the current attribute and the operations
// that write, clear and scroll in the window (console_window.h) at the
// cursor.
#include <cstddef>
#include <cstdint>
#include <string_view>

// Current attribute: bits 0-3 foreground, 4-6 background, 7 blink.
// A terminal cannot tell the attribute under its cursor, so it starts as 7.
extern std::uint8_t TextAttribute;

void SetTextColour(int colour);  // <=15: foreground, blink off; above: fg mod 16, blink on
void SetBackColour(int colour);  // background colour mod 8; the rest kept
void SetIntensityBit();          // bit 3 on
void ClearIntensityBit();        // bit 3 off

void ClearWindow();                        // window blanked in TextAttribute; cursor to (1,1)
void ClearToLineEnd();                     // blanks from the cursor to the window's right edge
void ConsoleWrite(std::string_view text);  // wrap, scroll, CR, LF, BS, BEL
void ConsoleWriteChar(char ch);

// A run of glyphs (no CR, LF, BS or BEL) and the attribute it is drawn in.
struct GlyphRun {
  const char* glyphs;
  std::uint8_t count;
  std::uint8_t attr;
};
// Glyphs the cursor can take without reaching the window's right edge.
std::size_t ConsoleMidLineRoom();
// Runs drawn one after another from the cursor, each in its own attribute,
// in one step, since none of them wraps or scrolls when they fit in
// ConsoleMidLineRoom together (runs that do not are written as ConsoleWrite
// writes them).  The bytes after a run, up to `readable`, may be read but
// are never drawn.  TextAttribute is left alone.
void ConsoleWriteRuns(const GlyphRun* runs, std::size_t count, const char* readable);
// 0-based screen coordinates; clipped to the screen; the cursor untouched.
void PutTextAt(int column0, int row0, std::string_view text);
