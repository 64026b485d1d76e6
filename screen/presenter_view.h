#pragma once
// Which part of the 80 x 25 console model a terminal of another size shows.
// The model keeps its size; a terminal with fewer rows keeps the rows below
// the caller's window (the status bar) on its last rows and shows a view of
// the window above them that follows the cursor, and a terminal with fewer
// columns shows the left-hand columns.
#include "screen/console_window.h"

// The sysop's terminal as the picture is laid out on it.
struct ViewTarget {
  int columns = kScreenColumns;
  int rows = kScreenRows;
  // The model's last row of the caller's window, 0-based: the rows below it
  // stay pinned to the terminal's bottom.
  int windowBottom0 = kScreenRows - 1;
};

struct ViewLayout {
  int columns = kScreenColumns;    // model columns shown, from the left
  int rows = kScreenRows;          // terminal rows that show a model row, from the top
  int modelRow[kScreenRows] = {};  // for each of those, the model row it shows
  // The terminal row that shows model row `row0`, or -1 when none does.
  int TerminalRowOf(int row0) const;
};

// The layout for `target` with the cursor on model row `cursorRow0`.  With
// 25 rows or more the model stands at the top left as it is.  With fewer,
// the pinned rows take the terminal's last rows (as many as fit) and the
// rows above them show the window from its top while the cursor is in the
// rows that fit, else down to the cursor's row, so the row being written is
// always in view.  A size of 0 or less counts as the model's own.
ViewLayout LayOutView(const ViewTarget& target, int cursorRow0);
