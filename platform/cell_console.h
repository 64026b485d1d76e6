#pragma once
// A console that keeps a grid of character cells itself, the Windows
// console: the presenter hands it the picture cell by cell instead of
// writing terminal bytes, and it reports each key as the keyboard gave it,
// with the PC scan code.  POSIX has none (the sysop's terminal is driven
// through terminal.h there).
#include <cstdint>
#include <vector>

#include "platform/handle.h"

namespace platform {

struct CellConsoleCell {
  char16_t glyph = u' ';
  std::uint8_t attr = 7;  // PC form: bits 0-3 foreground, 4-6 background, 7 blink
};

// One key pressed.
struct ConsoleKey {
  char32_t character = 0;     // what the key types; 0 for cursor, editing and function keys
  std::uint8_t scanCode = 0;  // the PC scan code of the key
  bool alt = false;           // an Alt key is held (AltGr, Ctrl with Alt, does not count)
  bool ctrl = false;
  bool shift = false;
};

// Takes the console when the process has one: its own standard handles
// when they are the console, else the console of its window (CONIN$ and
// CONOUT$) when standard input or output is redirected.  Input is switched
// to single keys (Ctrl-C still interrupts) and reports changes of the
// console's size (they wake a wait on CellConsoleInputWaitable); the
// previous modes are kept for CellConsoleClose.  False when there is no
// console: the door is headless.
bool CellConsoleOpen();

// Where the cursor is and how it looks.
struct CellConsoleCursor {
  int column0 = 0;
  int row0 = 0;
  bool visible = true;
  int percent = 20;  // its height in percent of the cell
};

// Starts a picture on the console's window as it is now: the window, and
// whatever the last picture left outside it, blanked in the console's own
// colours; the window's top left the place the picture is drawn from.  For
// the first picture and after every change of the window's size (terminal.h
// tells its size).
void CellConsoleStartPicture();

// Draws `columns` x `rows` cells (row by row) at the top left of the
// picture and puts the cursor there (0-based from that corner); `bell`
// rings the console's alert first.  False when the console is gone.
bool CellConsoleDraw(const CellConsoleCell* cells, int columns, int rows,
                     const CellConsoleCursor& cursor, bool bell);

// The keys pressed since the last call (never waits); false when the
// console's input is gone.
bool CellConsoleReadKeys(std::vector<ConsoleKey>& keys);

// Ready while keys (or other console input) wait: for the main thread's wait.
WaitHandle CellConsoleInputWaitable();

// Puts the console's modes and cursor shape back as they were, the picture
// left standing; the cursor at the start of row `promptRow0` of the picture
// (0-based from its top), after row `removeRow0` (when 0 or more) has been
// taken out, the rows below it moving up one.  A `promptRow0` past the
// window's last row scrolls the console by a line.  Nothing when the
// console is not open.
void CellConsoleClose(int promptRow0, int removeRow0);

}  // namespace platform
