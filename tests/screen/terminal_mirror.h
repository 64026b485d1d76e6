#pragma once
// A small terminal for the presenter's tests: it understands exactly the
// sequences a terminal must handle to show the presenter's output (CUP,
// CHA, ED 2, SGR, cursor visibility, line wrap), UTF-8 text, CR, LF and BEL,
// and counts anything else as unknown.
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/console_window.h"

struct MirrorCell {
  std::string glyph = " ";
  int fg = 39;  // SGR numbers; 39 and 49 are the terminal's own colours
  int bg = 49;
  bool blink = false;
};

class TerminalMirror {
 public:
  static constexpr int kRows = kScreenRows;
  static constexpr int kColumns = kScreenColumns;

  void Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) i = Step(bytes, i);
  }

  MirrorCell cells[kRows][kColumns];
  int row = 0;
  int column = 0;
  bool cursorVisible = true;
  bool lineWrap = true;
  int fg = 39, bg = 49;
  bool blink = false;
  int bells = 0;
  int scrolls = 0;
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
    if (row + 1 < kRows) {
      ++row;
      return;
    }
    ++scrolls;
    for (int r = 0; r + 1 < kRows; ++r) {
      for (int x = 0; x < kColumns; ++x) cells[r][x] = cells[r + 1][x];
    }
    for (MirrorCell& cell : cells[kRows - 1]) cell = MirrorCell{" ", 39, bg, false};
  }

  void Print(const std::string& glyph) {
    if (column >= kColumns) {
      if (lineWrap) {
        column = 0;
        LineFeed();
      } else {
        column = kColumns - 1;
      }
    }
    cells[row][column] = MirrorCell{glyph, fg, bg, blink};
    ++column;
    if (!lineWrap && column >= kColumns) column = kColumns - 1;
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
        row = Clamp((count > 0 && p[0] > 0 ? p[0] : 1) - 1, kRows - 1);
        column = Clamp((count > 1 && p[1] > 0 ? p[1] : 1) - 1, kColumns - 1);
        break;
      case 'G': column = Clamp((count > 0 && p[0] > 0 ? p[0] : 1) - 1, kColumns - 1); break;
      case 'J':
        if (count == 1 && p[0] == 2) {
          for (auto& r : cells) {
            for (MirrorCell& cell : r) cell = MirrorCell{" ", 39, bg, false};
          }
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
