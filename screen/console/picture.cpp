// The console's picture: its cells, the current attribute, the window and
// the cursor, and the operations that write, clear and scroll them.
//
// Screen rows are reached through a table of storage rows, so a full-width
// window scrolls by turning the table (and blanking one row) instead of
// moving every cell of the window up a row: a long text scrolls at every
// line.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "platform/cpu_bytes.h"
#include "screen/ansi/attribute.h"
#include "screen/ansi/emulator.h"
#include "screen/console/model.h"
#include "screen/console/window.h"
#include "screen/console/write.h"
#include "screen/keys/keyboard.h"
#include "screen/presenter/link.h"
#include "screen/presenter/presenter.h"

std::uint8_t TextAttribute = 7;
WindowCorner WindowLimit;

namespace {

constexpr std::uint8_t kStartAttribute = 7;
constexpr std::uint8_t kBlank = ' ';
// A Windows console's cursor starts at a quarter of the cell.
constexpr int kStartCursorPercent = 25;

constexpr char kCR = '\r', kLF = '\n', kBS = '\b', kBEL = '\a';

using RowOrder = std::array<std::uint8_t, kScreenRows>;

constexpr RowOrder InOrder() {
  RowOrder order{};
  for (std::size_t y = 0; y < order.size(); ++y) order[y] = static_cast<std::uint8_t>(y);
  return order;
}

// The cells as two planes, characters and attributes, so that a run of
// text is a copy of its bytes and a fill of its attribute.  Each storage row
// has kSpill bytes beyond the screen's columns that are never shown, so a
// short run may be drawn as one wide move that runs past its end.
constexpr std::size_t kSpill = 16;
constexpr std::size_t kStoredColumns = kScreenColumns + kSpill;
std::uint8_t g_chars[kScreenRows][kStoredColumns];
std::uint8_t g_attrs[kScreenRows][kStoredColumns];
// The storage row that holds each screen row, in both planes.
RowOrder g_rowOf = InOrder();
// Whether the cells are kept at all; without them only the cursor moves.
bool g_pictureKept = true;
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

std::uint8_t* CharRow(int y) { return g_chars[g_rowOf[static_cast<std::size_t>(y)]]; }
std::uint8_t* AttrRow(int y) { return g_attrs[g_rowOf[static_cast<std::size_t>(y)]]; }

// The window's right column for wrapping: WindowLimit, which may be widened
// to one beyond the screen, but never left of the window.
int WrapRight() { return Clamp(WindowLimit.column, g_left, kScreenColumns); }
// The last column of the window that exists on the screen.
int Right() { return Clamp(WindowLimit.column, g_left, kScreenColumns - 1); }
int Bottom() { return Clamp(WindowLimit.row, g_top, kScreenRows - 1); }

void Blank(int row, int from, int to) {
  if (!g_pictureKept || to < from) return;
  const auto count = static_cast<std::size_t>(to - from + 1);
  std::memset(CharRow(row) + from, kBlank, count);
  std::memset(AttrRow(row) + from, TextAttribute, count);
}

void ScrollWindowUp() {
  if (!g_pictureKept) return;
  const int right = Right();
  const int bottom = Bottom();
  if (g_left == 0 && right == kScreenColumns - 1) {
    // Whole rows: the top row's storage becomes the bottom row, blanked
    // below, and the rows between move up a place in the table.
    const auto top = static_cast<std::size_t>(g_top);
    const std::uint8_t leaving = g_rowOf[top];
    std::memmove(&g_rowOf[top], &g_rowOf[top + 1], static_cast<std::size_t>(bottom - g_top));
    g_rowOf[static_cast<std::size_t>(bottom)] = leaving;
  } else {
    const auto bytes = static_cast<std::size_t>(right - g_left + 1);
    for (int y = g_top; y < bottom; ++y) {
      std::memmove(CharRow(y) + g_left, CharRow(y + 1) + g_left, bytes);
      std::memmove(AttrRow(y) + g_left, AttrRow(y + 1) + g_left, bytes);
    }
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
  if (g_pictureKept) {
    CharRow(g_y)[g_x] = c;
    AttrRow(g_y)[g_x] = TextAttribute;
  }
  ++g_x;
  if (g_x > WrapRight()) NewLine();
}

// Glyphs the cursor can take without reaching the window's right edge.
std::size_t MidLineRoom() {
  const int right = Right();
  return g_x < right ? static_cast<std::size_t>(right - g_x) : 0;
}

// Copies and fills of a run's bytes.  Art changes colour every few glyphs,
// so most runs are short, and a row is short too: moves of 16, 8, 4 or 1
// bytes that may overlap cover every count, with at most a few rounds of a
// loop (a library call or a string instruction costs more than the move).
template <typename Word>
void MoveWord(std::uint8_t* to, const std::uint8_t* from) {
  Word word;
  std::memcpy(&word, from, sizeof word);
  std::memcpy(to, &word, sizeof word);
}

struct Bytes16 {
  std::uint64_t low, high;
};

// `count` bytes from `from`, or of `from[0]` repeated when `fill` is set
// (then `from` points at 16 bytes of the fill).
void MoveRun(std::uint8_t* to, const std::uint8_t* from, std::size_t count, bool fill) {
  const std::size_t step = fill ? 0 : 1;
  if (count >= 16) {
    for (std::size_t at = 0; at + 16 < count; at += 16)
      MoveWord<Bytes16>(to + at, from + at * step);
    MoveWord<Bytes16>(to + count - 16, from + (count - 16) * step);
  } else if (count >= 8) {
    MoveWord<std::uint64_t>(to, from);
    MoveWord<std::uint64_t>(to + count - 8, from + (count - 8) * step);
  } else if (count >= 4) {
    MoveWord<std::uint32_t>(to, from);
    MoveWord<std::uint32_t>(to + count - 4, from + (count - 4) * step);
  } else if (count > 0) {
    to[0] = from[0];
    to[count / 2] = from[count / 2 * step];
    to[count - 1] = from[(count - 1) * step];
  }
}

// `count` glyphs in `attr` into the row planes `chars` and `attrs` from
// column `x` on, all left of the window's right edge.
void DrawRun(std::uint8_t* chars, std::uint8_t* attrs, int x, const char* glyphs, std::size_t count,
             std::uint8_t attr) {
  std::uint8_t fill[16];
  std::memset(fill, attr, sizeof fill);
  MoveRun(chars + x, reinterpret_cast<const std::uint8_t*>(glyphs), count, false);
  MoveRun(attrs + x, fill, count, true);
}

// Runs one after another from the cursor, `total` glyphs together, on the
// cursor's row; the bytes after a run up to `readable` may be read.
void DrawRuns(const ConsoleStep* runs, std::size_t count, std::size_t total, const char* readable) {
  if (total > MidLineRoom()) {
    // Not what the caller promised: the runs are drawn as ConsoleWrite
    // draws them, wrapping and scrolling.
    const std::uint8_t attr = TextAttribute;
    for (std::size_t i = 0; i < count; ++i) {
      TextAttribute = runs[i].attr;
      ConsoleWrite({runs[i].glyphs, runs[i].count});
    }
    TextAttribute = attr;
    return;
  }
  const int start = g_x;
  g_x += static_cast<int>(total);
  if (!g_pictureKept) return;
  // Locals, not the globals: a store of a cell's byte may alias anything,
  // which would make the compiler reload the globals for every run.
  std::uint8_t* const chars = CharRow(g_y);
  std::uint8_t* const attrs = AttrRow(g_y);
  // A short run whose text can be read 16 bytes far is drawn as 16 bytes of
  // text and 16 of its attribute; what that writes past the last run is put
  // back afterwards.  The rest lies within the row's spill bytes.
  const auto end = static_cast<std::size_t>(g_x);
  std::uint8_t keptChars[kSpill];
  std::uint8_t keptAttrs[kSpill];
  std::memcpy(keptChars, chars + end, kSpill);
  std::memcpy(keptAttrs, attrs + end, kSpill);
  auto x = static_cast<std::size_t>(start);
  for (std::size_t i = 0; i < count; ++i) {
    const ConsoleStep& run = runs[i];
    if (run.count <= kSpill && readable - run.glyphs >= static_cast<std::ptrdiff_t>(kSpill)) {
      const std::uint64_t fill = platform::bytes8::Repeat(run.attr);
      const std::uint64_t fills[2] = {fill, fill};
      std::memcpy(chars + x, run.glyphs, kSpill);
      std::memcpy(attrs + x, fills, kSpill);
    } else {
      DrawRun(chars, attrs, static_cast<int>(x), run.glyphs, run.count, run.attr);
    }
    x += run.count;
  }
  std::memcpy(chars + end, keptChars, kSpill);
  std::memcpy(attrs + end, keptAttrs, kSpill);
}

// Glyphs (not CR, LF, BS, BEL) that land left of the window's right edge:
// drawn straight into the row, since none of them wraps or scrolls.  The
// number drawn; the rest, from the first control or the edge on, is left
// to WriteOne.
std::size_t WriteMidLine(const char* text, std::size_t size) {
  const std::size_t room = MidLineRoom();
  std::size_t done = 0;
  while (done < size && done < room) {
    const auto c = static_cast<std::uint8_t>(text[done]);
    if (c == kCR || c == kLF || c == kBS || c == kBEL) break;
    ++done;
  }
  if (g_pictureKept) DrawRun(CharRow(g_y), AttrRow(g_y), g_x, text, done, TextAttribute);
  g_x += static_cast<int>(done);
  return done;
}

}  // namespace

void SetTextColour(int colour) { TextAttribute = WithTextColour(TextAttribute, colour); }
void SetBackColour(int colour) { TextAttribute = WithBackColour(TextAttribute, colour); }
void SetIntensityBit() { TextAttribute = WithIntensity(TextAttribute); }
void ClearIntensityBit() { TextAttribute = WithoutIntensity(TextAttribute); }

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

ConsoleLineRoom ConsoleRoom() {
  const int right = Right();
  return {MidLineRoom(), g_left < right ? static_cast<std::size_t>(right - g_left) : 0};
}

void ConsoleWriteSteps(const ConsoleStep* steps, std::size_t count, const char* readable) {
  std::size_t i = 0;
  while (i < count) {
    switch (steps[i].kind) {
      case ConsoleStep::kCarriageReturn:
        g_x = g_left;
        ++i;
        continue;
      case ConsoleStep::kLineFeed:
        // A scroll blanks the new row in the attribute of the moment.
        TextAttribute = steps[i].attr;
        LineFeed();
        ++i;
        continue;
      default: break;
    }
    std::size_t runs = 0;
    std::size_t total = 0;
    for (; i + runs < count && steps[i + runs].kind == ConsoleStep::kRun; ++runs)
      total += steps[i + runs].count;
    DrawRuns(steps + i, runs, total, readable);
    i += runs;
  }
  PresenterMaybeFlush();
}

ConsoleCursorSpan ConsoleCursorNow() { return {g_x, g_y, g_left, Right(), Bottom()}; }

void ConsolePlaceCursor(int x, int y) {
  g_x = x;
  g_y = y;
}

void ConsoleWriteChar(char ch) {
  WriteOne(static_cast<std::uint8_t>(ch));
  PresenterMaybeFlush();
}

void PutTextAt(int column0, int row0, std::string_view text) {
  if (row0 < 0 || row0 >= kScreenRows || !g_pictureKept) return;
  std::uint8_t* const chars = CharRow(row0);
  std::uint8_t* const attrs = AttrRow(row0);
  long long x = column0;
  for (char c : text) {
    if (x >= kScreenColumns) break;
    if (x >= 0) {
      chars[x] = static_cast<std::uint8_t>(c);
      attrs[x] = TextAttribute;
    }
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

ConsoleCell ScreenCell(int column0, int row0) {
  if (column0 < 0 || column0 >= kScreenColumns || row0 < 0 || row0 >= kScreenRows) return {};
  return ConsoleCell{CharRow(row0)[column0], AttrRow(row0)[column0]};
}

std::string ScreenRowText(int row0) {
  std::string text;
  if (row0 < 0 || row0 >= kScreenRows) return text;
  const std::uint8_t* const chars = CharRow(row0);
  text.assign(chars, chars + kScreenColumns);
  return text;
}

void ConsoleResetModel() {
  TextAttribute = kStartAttribute;
  WindowLimit = WindowCorner{};
  g_left = g_top = g_x = g_y = 0;
  g_pictureKept = true;
  g_rowOf = InOrder();
  for (int y = 0; y < kScreenRows; ++y) Blank(y, 0, kScreenColumns - 1);
  g_cursorVisible = true;
  g_cursorPercent = kStartCursorPercent;
  ConsoleEmulator().Reset();
  KeyboardReset();
}

void ConsoleKeepPicture(bool keep) { g_pictureKept = keep; }
bool ConsoleKeepsPicture() { return g_pictureKept; }

const ConsoleCell* ConsoleCellData() {
  // The two planes put together as cells, row after row in screen order.
  static ConsoleCell cells[kScreenRows * kScreenColumns];
  ConsoleCell* cell = cells;
  for (int y = 0; y < kScreenRows; ++y) {
    const std::uint8_t* const chars = CharRow(y);
    const std::uint8_t* const attrs = AttrRow(y);
    for (int x = 0; x < kScreenColumns; ++x) *cell++ = ConsoleCell{chars[x], attrs[x]};
  }
  return cells;
}
