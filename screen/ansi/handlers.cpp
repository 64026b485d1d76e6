// Text, controls and cursor sequences of the local ANSI emulator.  All
// positions are 1-based and relative to the current window; MoveCursor
// ignores a target outside the window, so such a move leaves the cursor.
#include <algorithm>

#include "screen/ansi/handlers.h"
#include "screen/console/window.h"
#include "screen/console/write.h"

namespace {

// A cursor count: a missing or 0 parameter means 1.
int CountParam(std::string_view params) {
  const int n = ParamReader(params).Next();
  return n == 0 ? 1 : n;
}

}  // namespace

void AnsiShowChar(char ch) {
  // A character in the bottom right corner would make the console wrap and
  // scroll the whole picture up; a terminal shows it in the corner and
  // keeps the picture.  Widening the window one column for this one write
  // lets the console put it there and leave the cursor just beyond the edge.
  if (CursorRow() == kScreenRows && CursorColumn() == kScreenColumns) {
    const int right = WindowLimit.column;
    WindowLimit.column = kScreenColumns;
    ConsoleWriteChar(ch);
    WindowLimit.column = right;
    return;
  }
  ConsoleWriteChar(ch);
}

// HT: to the next of columns 8, 16, ... 80; from column 80 the target lies
// outside the window and the cursor stays.
void AnsiTab() { MoveCursor((CursorColumn() / 8 + 1) * 8, CursorRow()); }

// FF: clear the window.
void AnsiFormFeed() { ClearWindow(); }

// CUP/HVP: cursor position, row first; missing or 0 means 1, clamped to the
// screen.
void AnsiCursorPosition(std::string_view params) {
  ParamReader values(params);
  int row = values.Next();
  int column = values.Next();
  row = std::clamp(row, 1, kScreenRows);
  column = std::clamp(column, 1, kScreenColumns);
  MoveCursor(column, row);
}

// CUU: cursor up, not above row 1.
void AnsiCursorUp(std::string_view params) {
  int row = std::max(CursorRow() - CountParam(params), 1);
  MoveCursor(CursorColumn(), row);
}

// CUD: cursor down, not below row 25.
void AnsiCursorDown(std::string_view params) {
  int row = std::min(CursorRow() + CountParam(params), kScreenRows);
  MoveCursor(CursorColumn(), row);
}

// CUF: cursor forward, not beyond column 80.
void AnsiCursorForward(std::string_view params) {
  int column = std::min(CursorColumn() + CountParam(params), kScreenColumns);
  MoveCursor(column, CursorRow());
}

// CUB: cursor back, not before column 1.
void AnsiCursorBack(std::string_view params) {
  int column = std::max(CursorColumn() - CountParam(params), 1);
  MoveCursor(column, CursorRow());
}

// ED: erase display; every form clears the whole window and homes the cursor.
void AnsiEraseDisplay() { ClearWindow(); }

// EL: erase line; every form clears from the cursor to the line's end.
void AnsiEraseLine() { ClearToLineEnd(); }
