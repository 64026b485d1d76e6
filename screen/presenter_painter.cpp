// Drawing the model's changes on the terminal.
#include "screen/presenter_painter.h"

#include <cstring>

#include "screen/cp437.h"
#include "screen/sgr.h"

namespace {

constexpr char kStartPicture[] = "\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
// Colours back to the terminal's own before the line feed, so that a
// scrolled-in line is not painted in the last cell's background.
constexpr char kFarewellStart[] = "\x1b[0m\x1b[25;1H\r\n";
constexpr char kFarewellEnd[] = "\x1b[?25h\x1b[?7h";

bool SameCell(const ConsoleCell& a, const ConsoleCell& b) {
  return a.ch == b.ch && a.attr == b.attr;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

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
    // CUP.
    out += "\x1b[" + std::to_string(row0 + 1) + ";" + std::to_string(column0 + 1) + "H";
  }
  column_ = column0;
  row_ = row0;
}

void TerminalPainter::Paint(const ConsoleCell* cells, const PaintedCursor& cursor, bool bell,
                            std::string& out) {
  out.clear();
  const bool everything = !known_;
  if (everything) {
    out += kStartPicture;
    attr_ = -1;
    column_ = row_ = 0;
  }
  const std::size_t rowBytes = kScreenColumns * sizeof(ConsoleCell);
  for (int row = 0; row < kScreenRows; ++row) {
    const ConsoleCell* model = cells + row * kScreenColumns;
    ConsoleCell* shown = shown_ + row * kScreenColumns;
    if (!everything && std::memcmp(model, shown, rowBytes) == 0) continue;
    for (int column = 0; column < kScreenColumns; ++column) {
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
      // With line wrap off the terminal's cursor stays in the last column.
      column_ = column + 1 < kScreenColumns ? column + 1 : -1;
    }
  }
  known_ = true;

  if (cursor.visible) {
    MoveTo(Clamp(cursor.column0, 0, kScreenColumns - 1), Clamp(cursor.row0, 0, kScreenRows - 1),
           out);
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

void TerminalPainter::AppendFarewell(std::string& out) {
  out += kFarewellStart;
  out += kFarewellEnd;
  attr_ = -1;
  column_ = row_ = -1;
  visible_ = 1;
}
