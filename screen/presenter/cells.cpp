#include "screen/presenter/cells.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/cell_console.h"
#include "screen/console/cp437.h"
#include "screen/console/window.h"
#include "screen/keys/keyboard.h"
#include "screen/presenter/link.h"

namespace {

// What the console shows: the layout's rows of its columns, row by row.
std::vector<platform::CellConsoleCell> g_drawn;
std::vector<platform::CellConsoleCell> g_next;
// The model rows that hold text, for the hand-back.
std::array<bool, kScreenRows> g_drawnText{};
ViewTarget g_target;
ViewLayout g_layout;
platform::CellConsoleCursor g_drawnCursor;
bool g_anyDrawn = false;

bool SameCursor(const platform::CellConsoleCursor& a, const platform::CellConsoleCursor& b) {
  return a.column0 == b.column0 && a.row0 == b.row0 && a.visible == b.visible &&
         a.percent == b.percent;
}

bool SameSize(const ViewTarget& a, const ViewTarget& b) {
  return a.columns == b.columns && a.rows == b.rows;
}

bool SameCells(const std::vector<platform::CellConsoleCell>& a,
               const std::vector<platform::CellConsoleCell>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
           return x.glyph == y.glyph && x.attr == y.attr;
         });
}

// The model's cursor where the layout shows it: hidden while its row is
// out of view, in the last column shown while its column is cut.
platform::CellConsoleCursor CursorIn(const ViewLayout& layout) {
  const int row0 = WindowTop() - 1 + CursorRow() - 1;
  const int column0 = WindowLeft() - 1 + CursorColumn() - 1;
  const int shownRow = layout.TerminalRowOf(row0);
  platform::CellConsoleCursor cursor;
  cursor.visible = CursorVisible() && shownRow >= 0 && layout.columns > 0;
  cursor.row0 = std::max(shownRow, 0);
  cursor.column0 = std::clamp(column0, 0, std::max(layout.columns - 1, 0));
  cursor.percent = CursorPercent();
  return cursor;
}

}  // namespace

bool CellPresenterStart() {
  if (!platform::CellConsoleOpen()) return false;
  g_anyDrawn = false;
  KeyboardStartConsole(platform::CellConsoleInputWaitable());
  return true;
}

bool CellPresenterFlush(const ViewTarget& target, bool bell) {
  const ConsoleCell* model = ConsoleCellData();
  const ViewLayout layout = LayOutView(target, WindowTop() - 1 + CursorRow() - 1);
  const bool everything = !g_anyDrawn || !SameSize(target, g_target);
  g_next.resize(static_cast<std::size_t>(layout.columns) * static_cast<std::size_t>(layout.rows));
  for (int row = 0; row < layout.rows; ++row) {
    const ConsoleCell* from = model + layout.modelRow[row] * kScreenColumns;
    platform::CellConsoleCell* to = g_next.data() + row * layout.columns;
    for (int column = 0; column < layout.columns; ++column) {
      to[column] = platform::CellConsoleCell{static_cast<char16_t>(Cp437ToUnicode(from[column].ch)),
                                             from[column].attr};
    }
  }
  const platform::CellConsoleCursor cursor = CursorIn(layout);
  if (!everything && !bell && SameCursor(cursor, g_drawnCursor) && SameCells(g_next, g_drawn)) {
    return true;
  }
  if (everything) platform::CellConsoleStartPicture();
  g_drawn.swap(g_next);
  g_target = target;
  g_layout = layout;
  g_drawnCursor = cursor;
  g_anyDrawn = true;
  for (int row = 0; row < layout.rows; ++row) {
    const ConsoleCell* from = model + layout.modelRow[row] * kScreenColumns;
    g_drawnText[static_cast<std::size_t>(row)] =
        std::any_of(from, from + layout.columns, CellHoldsText);
  }
  return platform::CellConsoleDraw(g_drawn.data(), layout.columns, layout.rows, cursor, bell);
}

void CellPresenterForget() { g_anyDrawn = false; }

void CellPresenterStop() {
  KeyboardStop();
  FarewellPlan plan;
  if (g_anyDrawn) {
    const int rows = g_target.rows > 0 ? g_target.rows : kScreenRows;
    plan = PlanFarewell(g_drawnText.data(), g_layout.rows, rows);
    // A new line below the last row is what a prompt past it gives.
    if (plan.scroll) plan.promptRow = rows;
  }
  platform::CellConsoleClose(plan.promptRow, plan.removeRow);
  g_anyDrawn = false;
}
