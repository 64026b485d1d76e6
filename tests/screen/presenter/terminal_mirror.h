#pragma once
// A small terminal for the presenter's tests: it understands exactly the
// sequences a terminal must handle to show the presenter's output (CUP,
// CHA, ED 0 and 2, DL, SGR, cursor visibility, line wrap), UTF-8 text, CR,
// LF and BEL, and counts anything else as unknown.  It is 80 x 25 unless
// resized; a resize keeps what fits, as a terminal does.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console/window.h"

struct MirrorCell {
  std::string glyph = " ";
  int fg = 39;  // SGR numbers; 39 and 49 are the terminal's own colours
  int bg = 49;
  bool blink = false;
};

// Rows of cells, indexed [row][column] with plain ints.
class MirrorGrid {
 public:
  class Row {
   public:
    MirrorCell& operator[](int x) { return cells_[static_cast<std::size_t>(x)]; }
    const MirrorCell& operator[](int x) const { return cells_[static_cast<std::size_t>(x)]; }
    std::vector<MirrorCell> cells_;
  };
  Row& operator[](int y) { return rows_[static_cast<std::size_t>(y)]; }
  const Row& operator[](int y) const { return rows_[static_cast<std::size_t>(y)]; }

  void Resize(int columns, int rows) {
    rows_.resize(static_cast<std::size_t>(rows));
    for (Row& r : rows_) r.cells_.resize(static_cast<std::size_t>(columns));
  }
  // Row `y` goes, the rows below move up one, and a blank one in
  // background `bg` comes in at the bottom.
  void DeleteRow(int y, int bg) {
    std::size_t width = rows_.front().cells_.size();
    rows_.erase(rows_.begin() + y);
    rows_.emplace_back();
    rows_.back().cells_.assign(width, MirrorCell{" ", 39, bg, false});
  }

 private:
  std::vector<Row> rows_;
};

class TerminalMirror {
 public:
  TerminalMirror() { Resize(kScreenColumns, kScreenRows); }

  void Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) i = Step(bytes, i);
  }

  void Resize(int columns, int rows) {
    width = columns;
    height = rows;
    cells.Resize(columns, rows);
    row = Clamp(row, height - 1);
    column = Clamp(column, width - 1);
  }

  // Text of a row, trailing blanks cut.
  std::string RowText(int r) const {
    std::string text;
    for (int x = 0; x < width; ++x) text += cells[r][x].glyph;
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  int width = 0;  // the size, as the terminal would report it
  int height = 0;
  MirrorGrid cells;
  int row = 0;
  int column = 0;
  bool cursorVisible = true;
  bool lineWrap = true;
  int fg = 39, bg = 49;
  bool blink = false;
  int bells = 0;
  int scrolls = 0;
  int deletedLines = 0;
  int unknown = 0;

 private:
  std::size_t Step(std::string_view b, std::size_t i) {
    auto c = static_cast<std::uint8_t>(b[i]);
    if (c == 0x1B) return Escape(b, i);
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      LineFeed();
    } else if (c == '\a') {
      ++bells;
    } else if (c < 0x20 || c == 0x7F) {
      ++unknown;
    } else {
      std::size_t size = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      Print(std::string(b.substr(i, size)));
      return i + size;
    }
    return i + 1;
  }

  void LineFeed() {
    if (row + 1 < height) {
      ++row;
      return;
    }
    ++scrolls;
    cells.DeleteRow(0, bg);
  }

  void Print(const std::string& glyph) {
    if (column >= width) {
      if (lineWrap) {
        column = 0;
        LineFeed();
      } else {
        column = width - 1;
      }
    }
    cells[row][column] = MirrorCell{glyph, fg, bg, blink};
    ++column;
    if (!lineWrap && column >= width) column = width - 1;
  }

  std::size_t Escape(std::string_view b, std::size_t i) {
    if (i + 1 >= b.size() || b[i + 1] != '[') {
      ++unknown;
      return i + 1;
    }
    std::size_t j = i + 2;
    bool privateMode = j < b.size() && b[j] == '?';
    if (privateMode) ++j;
    std::string params;
    while (j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';')) params += b[j++];
    if (j >= b.size()) {
      ++unknown;
      return j;
    }
    char final = b[j];
    int p[16] = {};
    int count = 0;
    {
      int v = 0;
      bool any = false;
      for (char ch : params) {
        if (ch == ';') {
          if (count < 16) p[count++] = v;
          v = 0;
          any = false;
        } else {
          v = v * 10 + (ch - '0');
          any = true;
        }
      }
      if ((any || !params.empty()) && count < 16) p[count++] = v;
    }
    if (privateMode) {
      if (count == 1 && p[0] == 25 && (final == 'h' || final == 'l')) {
        cursorVisible = final == 'h';
      } else if (count == 1 && p[0] == 7 && (final == 'h' || final == 'l')) {
        lineWrap = final == 'h';
      } else {
        ++unknown;
      }
      return j + 1;
    }
    switch (final) {
      case 'H':
        row = Clamp((count > 0 && p[0] > 0 ? p[0] : 1) - 1, height - 1);
        column = Clamp((count > 1 && p[1] > 0 ? p[1] : 1) - 1, width - 1);
        break;
      case 'G': column = Clamp((count > 0 && p[0] > 0 ? p[0] : 1) - 1, width - 1); break;
      case 'J':
        if (count == 1 && p[0] == 2) {
          for (int r = 0; r < height; ++r) {
            for (int x = 0; x < width; ++x) cells[r][x] = MirrorCell{" ", 39, bg, false};
          }
        } else if (count == 0 || (count == 1 && p[0] == 0)) {
          // ED 0: from the cursor to the end of the screen.
          for (int r = row; r < height; ++r) {
            for (int x = r == row ? column : 0; x < width; ++x) {
              cells[r][x] = MirrorCell{" ", 39, bg, false};
            }
          }
        } else {
          ++unknown;
        }
        break;
      case 'M':
        // DL: one line only, as the presenter sends it.
        if (count == 0) {
          ++deletedLines;
          cells.DeleteRow(row, bg);
          column = 0;
        } else {
          ++unknown;
        }
        break;
      case 'm':
        if (count == 0) p[count++] = 0;
        for (int k = 0; k < count; ++k) Sgr(p[k]);
        break;
      default: ++unknown;
    }
    return j + 1;
  }

  void Sgr(int n) {
    if (n == 0) {
      fg = 39;
      bg = 49;
      blink = false;
    } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
      fg = n;
    } else if (n >= 40 && n <= 47) {
      bg = n;
    } else if (n == 5) {
      blink = true;
    } else if (n == 25) {
      blink = false;
    } else if (n == 22) {
      // normal intensity: this mirror keeps bright colours as 90-97 alone
    } else {
      ++unknown;
    }
  }

  static int Clamp(int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); }
};
