#include "screen/presenter_cells.h"

#include <array>

#include "platform/cell_console.h"
#include "screen/console_window.h"
#include "screen/cp437.h"
#include "screen/keyboard.h"
#include "screen/presenter_link.h"

namespace {

constexpr int kCells = kScreenColumns * kScreenRows;

std::array<platform::CellConsoleCell, kCells> g_drawn;
platform::CellConsoleCursor g_drawnCursor;
bool g_anyDrawn = false;

platform::CellConsoleCursor ModelCursor() {
  platform::CellConsoleCursor cursor;
  cursor.column0 = WindowLeft() - 1 + CursorColumn() - 1;
  cursor.row0 = WindowTop() - 1 + CursorRow() - 1;
  cursor.visible = CursorVisible();
  cursor.percent = CursorPercent();
  return cursor;
}

bool SameCursor(const platform::CellConsoleCursor& a, const platform::CellConsoleCursor& b) {
  return a.column0 == b.column0 && a.row0 == b.row0 && a.visible == b.visible &&
         a.percent == b.percent;
}

}  // namespace

bool CellPresenterStart() {
  if (!platform::CellConsoleOpen()) return false;
  g_anyDrawn = false;
  KeyboardStartConsole(platform::CellConsoleInputWaitable());
  return true;
}

bool CellPresenterFlush(bool bell) {
  const ConsoleCell* model = ConsoleCellData();
  bool changed = !g_anyDrawn;
  for (int i = 0; i < kCells; ++i) {
    const platform::CellConsoleCell cell{static_cast<char16_t>(Cp437ToUnicode(model[i].ch)),
                                         model[i].attr};
    if (cell.glyph != g_drawn[static_cast<std::size_t>(i)].glyph ||
        cell.attr != g_drawn[static_cast<std::size_t>(i)].attr) {
      g_drawn[static_cast<std::size_t>(i)] = cell;
      changed = true;
    }
  }
  const platform::CellConsoleCursor cursor = ModelCursor();
  changed = changed || !SameCursor(cursor, g_drawnCursor);
  if (!changed && !bell) return true;
  g_drawnCursor = cursor;
  g_anyDrawn = true;
  return platform::CellConsoleDraw(g_drawn.data(), kScreenColumns, kScreenRows, cursor, bell);
}

void CellPresenterStop() {
  KeyboardStop();
  platform::CellConsoleClose();
  g_anyDrawn = false;
}
