#pragma once
// Which part of the 80 x 25 console model a terminal of another size shows.
// The model keeps its size; a terminal with fewer rows keeps the rows below
// the caller's window (the status bar) on its last rows and shows a view of
// the window above them that follows the cursor, and a terminal with fewer
// columns shows the left-hand columns.  The same rules serve a byte-stream
// terminal (POSIX) and a cell console (Windows), and so does the way the
// terminal is handed back at the end.
#include "screen/console/model.h"
#include "screen/console/window.h"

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

// A cell a person reads as text (NUL and 0xFF are blank on a PC screen).
bool CellHoldsText(const ConsoleCell& cell);

// Where the shell's prompt goes when the door hands the terminal back, so
// that the last picture stays readable above it: the row after the last
// one holding text.  When text stands on the terminal's last row (the
// status bar), the lowest blank row is taken out, so the rows below it move
// up one and the last row comes free; only a terminal with no blank row at
// all scrolls its top row away.
struct FarewellPlan {
  int promptRow = 0;    // the terminal row the prompt starts on
  int removeRow = -1;   // the row taken out first, -1 for none
  bool scroll = false;  // the prompt goes on a new line below the last row
};
// The plan for a terminal of `terminalRows` rows: `holdsText[t]` for the
// terminal rows that show the model (`shownRows` of them, from the top);
// the terminal's other rows are blank.
FarewellPlan PlanFarewell(const bool* holdsText, int shownRows, int terminalRows);
