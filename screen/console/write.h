#pragma once
// Writing on the local console: the current attribute and the operations
// that write, clear and scroll in the window (window.h) at the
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

// What the console is to do in one step of a series: draw a run of glyphs
// (no CR, LF, BS or BEL) in an attribute, or a CR, or a LF (a scroll blanks
// the new row in the step's attribute).
struct ConsoleStep {
  enum Kind : std::uint8_t { kRun, kCarriageReturn, kLineFeed };
  Kind kind;
  std::uint8_t count;  // of a run
  std::uint8_t attr;
  const char* glyphs;  // of a run
};
// How many glyphs fit left of the window's right edge: from the cursor, and
// from the window's left edge (after a CR).
struct ConsoleLineRoom {
  std::size_t fromCursor;
  std::size_t fromLeft;
};
ConsoleLineRoom ConsoleRoom();
// Steps done one after another in one go.  The runs between two line ends
// must fit on their row together as ConsoleRoom tells (runs that do not are
// written as ConsoleWrite writes them, wrapping); then none of them wraps
// or scrolls.  The bytes after a run, up to `readable`, may be read but are
// never drawn.  TextAttribute is left as the last LF step set it.
void ConsoleWriteSteps(const ConsoleStep* steps, std::size_t count, const char* readable);
// For the emulator's own arithmetic on the cursor while the console keeps
// no picture (model.h): the cursor and the window's left edge,
// right column (as ConsoleRoom counts it) and bottom row, 0-based screen
// coordinates.
struct ConsoleCursorSpan {
  int x, y;
  int left, right, bottom;
};
ConsoleCursorSpan ConsoleCursorNow();
// Puts the cursor at (x, y), 0-based screen coordinates, unchecked and
// drawing nothing: where CRs, LFs (y + 1, at most the bottom row) and runs
// of glyphs that all stay left of the right column leave it.
void ConsolePlaceCursor(int x, int y);
// Writes `text` in TextAttribute at 0-based screen coordinates, clipped to
// the screen, the cursor untouched; does nothing while the console keeps no
// picture (model.h).
void PutTextAt(int column0, int row0, std::string_view text);
