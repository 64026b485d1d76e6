#pragma once
// The local console: an 80 x 25 text screen of CP437 cells and the sysop's
// keyboard.  All door logic draws on this model; the presenter (presenter.h)
// shows it on the sysop's terminal when there is one.
//
// Positions: operations take 1-based (column, row) relative to the current
// window, except PutTextAt, which takes 0-based screen coordinates.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

struct ConsoleCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
};

// Current attribute: bits 0-3 foreground, 4-6 background, 7 blink.
// A terminal cannot tell the attribute under its cursor, so it starts as 7.
extern std::uint8_t TextAttribute;

// The window's right column and bottom row, 0-based (79, 24 on the full
// screen).  The ANSI emulator widens the right column to 80 for its corner
// write.
struct WindowCorner {
  int column = kScreenColumns - 1;
  int row = kScreenRows - 1;
};
extern WindowCorner WindowLimit;

// Attribute operations.
void SetTextColour(int colour);  // <=15: foreground, blink off; above: fg mod 16, blink on
void SetBackColour(int colour);  // background colour mod 8; the rest kept
void SetIntensityBit();          // bit 3 on
void ClearIntensityBit();        // bit 3 off

// Window and cursor.
void SetWindow(int left, int top, int right, int bottom);  // 1-based screen coords
void MoveCursor(int column, int row);  // 1-based in the window; ignored when 0 or outside
int CursorColumn();                    // 1-based in the window
int CursorRow();
int WindowLeft();  // 1-based screen coordinates of the window
int WindowTop();

// Output.
void ClearWindow();                        // window blanked in TextAttribute; cursor to (1,1)
void ClearToLineEnd();                     // blanks from the cursor to the window's right edge
void ConsoleWrite(std::string_view text);  // wrap, scroll, CR, LF, BS, BEL
void ConsoleWriteChar(char ch);
void PutTextAt(int column0, int row0, std::string_view text);  // clipped; cursor untouched

// Input.
bool KeyWaiting();              // a key waits (also the scan code after a 0)
std::uint8_t ReadKeyCode();     // waits; 0 then scan code for extended keys
std::string ConsoleReadLine();  // echoed line editor; "" at once when headless

// Pause, tone, cursor shape.
void SleepMs(int ms);
void SoundTone(int hz, int ms);
void SetCursorShape(bool visible, int percent);
bool CursorVisible();
int CursorPercent();

// Clock and paths.
platform::ClockReading LocalTime();
struct PathParts {
  std::string dir;  // through the last "/" (or "\" or ":")
  std::string name;
  std::string ext;  // from the last "." after the directory, "." included
};
PathParts SplitPath(const std::string& path);
// `name` if such an entry exists, else the first match in the ";"-separated
// directories, else "".
std::string SearchFile(const std::string& name, const std::string& dirs);

// Model access for the presenter and for tests.
const ConsoleCell& ScreenCell(int column0, int row0);
// Text of one screen row (0-based), 80 CP437 bytes.
std::string ScreenRowText(int row0);
// Back to the start state: blank screen in attribute 7, full window,
// cursor home, visible.  For tests.
void ConsoleResetModel();

// Test seam for the keyboard: queue decoded PC keys (a 0 byte followed by a
// scan code for extended keys) as if typed.
void ConsoleInjectKeys(std::string_view keys);
