#pragma once
// Works out the bytes that bring the sysop's terminal from the picture it
// shows to the console model: cursor moves, colour changes and UTF-8 glyphs
// for the cells that changed, nothing for the rest.
#include <string>

#include "screen/console/model.h"
#include "screen/console/window.h"
#include "screen/presenter/view.h"

// Where the terminal's cursor should stand: the model's cursor, 0-based on
// the model's screen.
struct PaintedCursor {
  int column0 = 0;
  int row0 = 0;
  bool visible = true;
};

class TerminalPainter {
 public:
  // Replace `out` with the bytes that show `cells` (kScreenRows rows of
  // kScreenColumns) laid out on `target` (view.h) and the cursor,
  // and ring the bell when `bell`; empty when the terminal already shows all
  // of it.  The first paint after construction, after Forget or at a new
  // terminal size clears the whole terminal, turns its line wrap off (so a
  // write in the last column never scrolls) and draws every cell shown.
  void Paint(const ConsoleCell* cells, const PaintedCursor& cursor, const ViewTarget& target,
             bool bell, std::string& out);
  // Forget what the terminal shows: the next paint draws everything.
  void Forget();
  // Append what hands the terminal back to the shell: colours reset, line
  // wrap on, and the cursor visible at the start of the row PlanFarewell
  // (view.h) gives for what the terminal shows, so that what the
  // door showed last stays readable above the prompt.
  void AppendFarewell(std::string& out);

 private:
  void MoveTo(int column0, int row0, std::string& out);
  bool RowHoldsText(int row) const;

  // What each terminal row shows, for the rows that show the model.
  ConsoleCell shown_[kScreenRows * kScreenColumns];
  bool known_ = false;
  ViewTarget target_;  // the terminal of the last paint
  ViewLayout layout_;  // the layout of the last paint
  int attr_ = -1;      // the terminal's colours, -1 unknown
  int column_ = -1;    // the terminal's cursor, -1 unknown
  int row_ = -1;
  int visible_ = -1;  // the terminal's cursor visibility, -1 unknown
};
