#pragma once
// Works out the bytes that bring the sysop's terminal from the picture it
// shows to the console model: cursor moves, colour changes and UTF-8 glyphs
// for the cells that changed, nothing for the rest.
#include <string>

#include "screen/console_model.h"
#include "screen/console_window.h"

// Where the terminal's cursor should stand, 0-based on the screen.
struct PaintedCursor {
  int column0 = 0;
  int row0 = 0;
  bool visible = true;
};

class TerminalPainter {
 public:
  // Replace `out` with the bytes that show `cells` (kScreenRows rows of
  // kScreenColumns) and the cursor, and ring the bell when `bell`; empty
  // when the terminal already shows all of it.  The first paint after
  // construction or Forget clears the terminal, turns its line wrap off (so
  // a write in the last column never scrolls) and draws every cell.
  void Paint(const ConsoleCell* cells, const PaintedCursor& cursor, bool bell, std::string& out);
  // Forget what the terminal shows: the next paint draws everything.
  void Forget();
  // Append what hands the terminal back to the shell: colours reset, the
  // cursor on a fresh line below the picture and visible, line wrap on.
  void AppendFarewell(std::string& out);

 private:
  void MoveTo(int column0, int row0, std::string& out);

  ConsoleCell shown_[kScreenRows * kScreenColumns];
  bool known_ = false;
  int attr_ = -1;    // the terminal's colours, -1 unknown
  int column_ = -1;  // the terminal's cursor, -1 unknown
  int row_ = -1;
  int visible_ = -1;  // the terminal's cursor visibility, -1 unknown
};
