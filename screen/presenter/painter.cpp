// Drawing the model's changes on the terminal.
#include "screen/presenter/painter.h"

#include <algorithm>
#include <cstring>

#include "screen/ansi/sgr.h"
#include "screen/console/cp437.h"

namespace {

constexpr char kStartPicture[] = "\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
// Colours back to the terminal's own before anything moves or is erased,
// so that no line is painted in the last cell's background.
constexpr char kFarewellColours[] = "\x1b[0m";
constexpr char kEraseBelow[] = "\x1b[J";
constexpr char kDeleteLine[] = "\x1b[M";
constexpr char kFarewellEnd[] = "\x1b[?25h\x1b[?7h";

bool SameCell(const ConsoleCell& a, const ConsoleCell& b) {
  return a.ch == b.ch && a.attr == b.attr;
}

bool SameSize(const ViewTarget& a, const ViewTarget& b) {
  return a.columns == b.columns && a.rows == b.rows;
}

std::string CursorPosition(int column0, int row0) {
  return "\x1b[" + std::to_string(row0 + 1) + ";" + std::to_string(column0 + 1) + "H";
}

}  // namespace

void TerminalPainter::Forget() {
  known_ = false;
  attr_ = column_ = row_ = visible_ = -1;
}

void TerminalPainter::MoveTo(int column0, int row0, std::string& out) {
  if (row_ == row0 && column_ == column0) return;
  if (row_ == row0 && column_ >= 0) {
    // CHA: same row, another column.
    out += "\x1b[" + std::to_string(column0 + 1) + "G";
  } else {
    out += CursorPosition(column0, row0);
  }
  column_ = column0;
  row_ = row0;
}

void TerminalPainter::Paint(const ConsoleCell* cells, const PaintedCursor& cursor,
                            const ViewTarget& target, bool bell, std::string& out) {
  out.clear();
  const bool everything = !known_ || !SameSize(target, target_);
  const ViewLayout layout = LayOutView(target, cursor.row0);
  // The terminal's size as LayOutView reads it.
  const int termColumns = target.columns > 0 ? target.columns : kScreenColumns;
  if (everything) {
    out += kStartPicture;
    attr_ = -1;
    column_ = row_ = 0;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(layout.columns) * sizeof(ConsoleCell);
  for (int row = 0; row < layout.rows; ++row) {
    const ConsoleCell* model = cells + layout.modelRow[row] * kScreenColumns;
    ConsoleCell* shown = shown_ + row * kScreenColumns;
    if (!everything && std::memcmp(model, shown, rowBytes) == 0) continue;
    for (int column = 0; column < layout.columns; ++column) {
      if (!everything && SameCell(model[column], shown[column])) continue;
      // A cursor jumping about while cells are drawn flickers: hide it.
      if (visible_ != 0) {
        out += kHideCursor;
        visible_ = 0;
      }
      MoveTo(column, row, out);
      AppendSgrChange(out, attr_, model[column].attr);
      attr_ = model[column].attr;
      out += Cp437Glyph(model[column].ch);
      shown[column] = model[column];
      // With line wrap off the terminal's cursor stays in its last column.
      column_ = column + 1 < termColumns ? column + 1 : -1;
    }
  }
  known_ = true;
  target_ = target;
  layout_ = layout;

  const int cursorRow = layout.TerminalRowOf(cursor.row0);
  if (cursor.visible && cursorRow >= 0 && layout.columns > 0) {
    MoveTo(std::clamp(cursor.column0, 0, layout.columns - 1), cursorRow, out);
    if (visible_ != 1) {
      out += kShowCursor;
      visible_ = 1;
    }
  } else if (visible_ != 0) {
    out += kHideCursor;
    visible_ = 0;
  }
  if (bell) out += '\a';
}

bool TerminalPainter::RowHoldsText(int row) const {
  if (row < 0 || row >= layout_.rows) return false;
  const ConsoleCell* shown = shown_ + row * kScreenColumns;
  return std::any_of(shown, shown + layout_.columns, CellHoldsText);
}

void TerminalPainter::AppendFarewell(std::string& out) {
  out += kFarewellColours;
  if (!known_) {
    out += "\r\n";
  } else {
    const int termRows = target_.rows > 0 ? target_.rows : kScreenRows;
    bool holdsText[kScreenRows] = {};
    for (int row = 0; row < layout_.rows; ++row) holdsText[row] = RowHoldsText(row);
    const FarewellPlan plan = PlanFarewell(holdsText, layout_.rows, termRows);
    if (plan.removeRow >= 0) {
      out += CursorPosition(0, plan.removeRow);
      out += kDeleteLine;
      out += CursorPosition(0, plan.promptRow);
    } else if (plan.scroll) {
      out += CursorPosition(0, termRows - 1);
      out += "\r\n";
    } else {
      // What stood below the text was blank.
      out += CursorPosition(0, plan.promptRow);
      out += kEraseBelow;
    }
  }
  out += kFarewellEnd;
  attr_ = -1;
  column_ = row_ = -1;
  visible_ = 1;
}
