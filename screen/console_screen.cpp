// The console's picture: its cells, the current attribute, the window and
// the cursor, and the operations that write, clear and scroll them.
#include <cstring>

#include "screen/console_model.h"
#include "screen/console_window.h"
#include "screen/console_write.h"
#include "screen/keyboard.h"
#include "screen/presenter.h"
#include "screen/presenter_link.h"

std::uint8_t TextAttribute = 7;
WindowCorner WindowLimit;

namespace {

constexpr std::uint8_t kStartAttribute = 7;
constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kIntensityBit = 0x08;
// A Windows console's cursor starts at a quarter of the cell.
constexpr int kStartCursorPercent = 25;

constexpr char kCR = '\r', kLF = '\n', kBS = '\b', kBEL = '\a';

ConsoleCell g_cells[kScreenRows][kScreenColumns];
// The window's top-left corner and the cursor, 0-based screen coordinates.
// The cursor's column may stand one beyond the screen after a write into a
// widened WindowLimit.
int g_left = 0;
int g_top = 0;
int g_x = 0;
int g_y = 0;
bool g_cursorVisible = true;
int g_cursorPercent = kStartCursorPercent;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The window's right column for wrapping: WindowLimit, which may be widened
// to one beyond the screen, but never left of the window.
int WrapRight() { return Clamp(WindowLimit.column, g_left, kScreenColumns); }
// The last column of the window that exists on the screen.
int Right() { return Clamp(WindowLimit.column, g_left, kScreenColumns - 1); }
int Bottom() { return Clamp(WindowLimit.row, g_top, kScreenRows - 1); }

void Blank(int row, int from, int to) {
  const ConsoleCell blank{kBlank, TextAttribute};
  ConsoleCell* cells = g_cells[row];
  for (int x = from; x <= to; ++x) cells[x] = blank;
}

void ScrollWindowUp() {
  int right = Right();
  int bottom = Bottom();
  if (g_left == 0 && right == kScreenColumns - 1) {
    // Full-width rows lie one after another: one move for all of them.
    std::memmove(&g_cells[g_top][0], &g_cells[g_top + 1][0],
                 static_cast<std::size_t>(bottom - g_top) * sizeof g_cells[0]);
  } else {
    std::size_t bytes = static_cast<std::size_t>(right - g_left + 1) * sizeof(ConsoleCell);
    for (int y = g_top; y < bottom; ++y)
      std::memmove(&g_cells[y][g_left], &g_cells[y + 1][g_left], bytes);
  }
  Blank(bottom, g_left, right);
}

void LineFeed() {
  if (g_y >= Bottom()) {
    ScrollWindowUp();
    g_y = Bottom();
  } else {
    ++g_y;
  }
}

void NewLine() {
  g_x = g_left;
  LineFeed();
}

void WriteOne(std::uint8_t c) {
  switch (c) {
    case kCR: g_x = g_left; return;
    case kLF: LineFeed(); return;
    case kBS:
      if (g_x > g_left) --g_x;
      return;
    case kBEL: PresenterQueueBell(); return;
    default: break;
  }
  // Beyond the right edge (after a write into a widened WindowLimit): the
  // character goes to the start of the next row.
  if (g_x > WrapRight() || g_x >= kScreenColumns) NewLine();
  g_cells[g_y][g_x] = ConsoleCell{c, TextAttribute};
  ++g_x;
  if (g_x > WrapRight()) NewLine();
}

// Glyphs (not CR, LF, BS, BEL) that land left of the window's right edge:
// drawn straight into the row, since none of them wraps or scrolls.  The
// number drawn; the rest, from the first control or the edge on, is left
// to WriteOne.
std::size_t WriteMidLine(const char* text, std::size_t size) {
  // Locals, not the globals: a store of a cell's bytes may alias anything,
  // which would make the compiler reload and store them for every cell.
  const int right = Right();
  const std::uint8_t attr = TextAttribute;
  ConsoleCell* row = g_cells[g_y];
  int x = g_x;
  std::size_t done = 0;
  while (done < size && x < right) {
    const auto c = static_cast<std::uint8_t>(text[done]);
    if (c == kCR || c == kLF || c == kBS || c == kBEL) break;
    row[x] = ConsoleCell{c, attr};
    ++x;
    ++done;
  }
  g_x = x;
  return done;
}

}  // namespace

void SetTextColour(int colour) {
  std::uint8_t background = TextAttribute & 0x70;
  if (colour >= 0 && colour <= 15) {
    TextAttribute = static_cast<std::uint8_t>(background | colour);
  } else {
    TextAttribute = static_cast<std::uint8_t>(background | (colour & 0x0F) | kBlinkBit);
  }
}

void SetBackColour(int colour) {
  TextAttribute = static_cast<std::uint8_t>((TextAttribute & 0x8F) | ((colour & 7) << 4));
}

void SetIntensityBit() { TextAttribute |= kIntensityBit; }
void ClearIntensityBit() { TextAttribute &= static_cast<std::uint8_t>(~kIntensityBit); }

void SetWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows) return;
  if (left > right || top > bottom) return;
  g_left = left - 1;
  g_top = top - 1;
  WindowLimit = WindowCorner{right - 1, bottom - 1};
  g_x = g_left;
  g_y = g_top;
}

void MoveCursor(int column, int row) {
  if (column < 1 || row < 1 || column > kScreenColumns || row > kScreenRows) return;
  int x = g_left + column - 1;
  int y = g_top + row - 1;
  if (x > Right() || y > Bottom()) return;
  g_x = x;
  g_y = y;
}

int CursorColumn() { return g_x - g_left + 1; }
int CursorRow() { return g_y - g_top + 1; }
int WindowLeft() { return g_left + 1; }
int WindowTop() { return g_top + 1; }

void ClearWindow() {
  for (int y = g_top; y <= Bottom(); ++y) Blank(y, g_left, Right());
  g_x = g_left;
  g_y = g_top;
  PresenterMaybeFlush();
}

void ClearToLineEnd() {
  if (g_x <= Right()) Blank(g_y, g_x, Right());
  PresenterMaybeFlush();
}

void ConsoleWrite(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    i += WriteMidLine(text.data() + i, text.size() - i);
    if (i < text.size()) WriteOne(static_cast<std::uint8_t>(text[i++]));
  }
  PresenterMaybeFlush();
}

void ConsoleWriteChar(char ch) {
  WriteOne(static_cast<std::uint8_t>(ch));
  PresenterMaybeFlush();
}

void PutTextAt(int column0, int row0, std::string_view text) {
  if (row0 < 0 || row0 >= kScreenRows) return;
  long long x = column0;
  for (char c : text) {
    if (x >= kScreenColumns) break;
    if (x >= 0) g_cells[row0][x] = ConsoleCell{static_cast<std::uint8_t>(c), TextAttribute};
    ++x;
  }
  PresenterMaybeFlush();
}

void SetCursorShape(bool visible, int percent) {
  g_cursorVisible = visible;
  g_cursorPercent = Clamp(percent, 1, 100);
}

bool CursorVisible() { return g_cursorVisible; }
int CursorPercent() { return g_cursorPercent; }

const ConsoleCell& ScreenCell(int column0, int row0) {
  static const ConsoleCell kOutside{};
  if (column0 < 0 || column0 >= kScreenColumns || row0 < 0 || row0 >= kScreenRows) return kOutside;
  return g_cells[row0][column0];
}

std::string ScreenRowText(int row0) {
  std::string text;
  if (row0 < 0 || row0 >= kScreenRows) return text;
  text.reserve(kScreenColumns);
  for (const ConsoleCell& cell : g_cells[row0]) text.push_back(static_cast<char>(cell.ch));
  return text;
}

void ConsoleResetModel() {
  TextAttribute = kStartAttribute;
  WindowLimit = WindowCorner{};
  g_left = g_top = g_x = g_y = 0;
  for (int y = 0; y < kScreenRows; ++y) Blank(y, 0, kScreenColumns - 1);
  g_cursorVisible = true;
  g_cursorPercent = kStartCursorPercent;
  KeyboardReset();
}

const ConsoleCell* ConsoleCellData() { return &g_cells[0][0]; }
