#pragma once
// The local console's model: an 80 x 25 text screen of CP437 cells.  All
// door logic draws on it (window.h, write.h); the presenter
// (screen/presenter/presenter.h) shows it on the sysop's terminal when
// there is one.  This is the model's access for the presenter and for tests.
#include <cstdint>
#include <string>

struct ConsoleCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
};

// Whether the model keeps its picture (on at start).  Without it, when
// nobody watches the console, writes, clears and scrolls move the cursor
// exactly as with it and store no cells; the attribute, window and cursor
// stay what the door reads.  The cells keep what they held until it is
// turned on again.
void ConsoleKeepPicture(bool keep);
bool ConsoleKeepsPicture();

// The console's ANSI emulator (screen/ansi/emulator.h): the one that door
// output goes through (AnsiPutChar, AnsiWrite).  It is the console's own:
// ConsoleResetModel starts it over with the picture.
class AnsiEmulator;
AnsiEmulator& ConsoleEmulator();

// The cell at 0-based screen coordinates; a blank in attribute 7 outside
// the screen.
ConsoleCell ScreenCell(int column0, int row0);
// Text of one screen row (0-based), 80 CP437 bytes; "" outside the screen.
std::string ScreenRowText(int row0);
// Back to the start state: blank screen in attribute 7, full window,
// cursor home, visible, picture kept, the emulator at its start, no keys.
// For tests.
void ConsoleResetModel();
