// Laying the model out on the sysop's terminal.
#include "screen/presenter/view.h"

#include <algorithm>

int ViewLayout::TerminalRowOf(int row0) const {
  for (int t = 0; t < rows; ++t) {
    if (modelRow[t] == row0) return t;
  }
  return -1;
}

ViewLayout LayOutView(const ViewTarget& target, int cursorRow0) {
  const int termColumns = target.columns > 0 ? target.columns : kScreenColumns;
  const int termRows = target.rows > 0 ? target.rows : kScreenRows;
  ViewLayout layout;
  layout.columns = std::min(termColumns, kScreenColumns);
  layout.rows = std::min(termRows, kScreenRows);
  if (termRows >= kScreenRows) {
    for (int t = 0; t < kScreenRows; ++t) layout.modelRow[t] = t;
    return layout;
  }
  const int windowRows = std::clamp(target.windowBottom0, 0, kScreenRows - 1) + 1;
  const int pinned = std::min(kScreenRows - windowRows, termRows);
  const int viewRows = termRows - pinned;
  // Fewer terminal rows than model rows, so the window never fits whole.
  const int top = std::clamp(cursorRow0 - (viewRows - 1), 0, windowRows - viewRows);
  for (int t = 0; t < viewRows; ++t) layout.modelRow[t] = top + t;
  for (int k = 0; k < pinned; ++k) { layout.modelRow[viewRows + k] = kScreenRows - pinned + k; }
  return layout;
}

bool CellHoldsText(const ConsoleCell& cell) {
  return cell.ch != ' ' && cell.ch != 0 && cell.ch != 0xFF;
}

FarewellPlan PlanFarewell(const bool* holdsText, int shownRows, int terminalRows) {
  auto text = [&](int row) { return row >= 0 && row < shownRows && holdsText[row]; };
  FarewellPlan plan;
  int lastText = terminalRows - 1;
  while (lastText >= 0 && !text(lastText)) --lastText;
  if (lastText + 1 < terminalRows) {
    // Room below the text: nothing scrolls.
    plan.promptRow = lastText + 1;
    return plan;
  }
  int blank = terminalRows - 2;
  while (blank >= 0 && text(blank)) --blank;
  plan.promptRow = terminalRows - 1;
  if (blank >= 0) {
    plan.removeRow = blank;
  } else {
    plan.scroll = true;
  }
  return plan;
}
