#pragma once
// The local console's window and cursor: the 80 x 25 screen, the window
// that output is confined to, the cursor's place in it and its shape.
//
// Positions are 1-based (column, row) relative to the current window;
// only PutTextAt (write.h) takes 0-based screen coordinates.

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// The window's right column and bottom row, 0-based (79, 24 on the full
// screen).  The ANSI emulator widens the right column to 80 for its corner
// write.
struct WindowCorner {
  int column = kScreenColumns - 1;
  int row = kScreenRows - 1;
};
extern WindowCorner WindowLimit;

// Confines output to the window from (left, top) to (right, bottom),
// 1-based screen coordinates, and puts the cursor at its top left.  Ignored
// when the window would leave the screen or be empty.
void SetWindow(int left, int top, int right, int bottom);
void MoveCursor(int column, int row);  // 1-based in the window; ignored when 0 or outside
int CursorColumn();                    // 1-based in the window
int CursorRow();
int WindowLeft();  // 1-based screen coordinates of the window
int WindowTop();

// The cursor's shape: shown or hidden, and its height in percent of a cell
// (1 to 100, a value outside taken as the nearer end).
void SetCursorShape(bool visible, int percent);
bool CursorVisible();
int CursorPercent();
