// The sysop's picture, end to end: the console model filled with every
// code page 437 character in every colour, the bytes the presenter writes
// for it, and a real terminal emulator (pyte) reading those bytes must show
// the same characters, colours and cursor as the model.  Later flushes,
// which only draw what changed, must keep the terminal equal to the model.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console/model.h"
#include "screen/console/window.h"
#include "screen/console/write.h"
#include "screen/presenter/link.h"
#include "screen/presenter/presenter.h"
#include "support/door_process.h"

namespace {

// Code page 437 as a PC shows it, 16 characters a line, in UTF-8.  0x00
// and 0xFF are blank on a PC screen and come out as plain spaces.
constexpr std::string_view kCp437Rows[16] = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",  " !\"#$%&'()*+,-./", "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno",  "pqrstuvwxyz{|}~⌂",
    "ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  "áíóúñÑªº¿⌐¬½¼¡«»",  "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  "αßΓπΣσµτΦΘΩδ∞φε∩",  "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ",
};

// The UTF-8 glyph of each of the 256 characters.
std::vector<std::string> Glyphs() {
  std::vector<std::string> glyphs;
  for (std::string_view row : kCp437Rows) {
    for (std::size_t i = 0; i < row.size();) {
      std::size_t n = 1;
      const auto lead = static_cast<unsigned char>(row[i]);
      if (lead >= 0xF0)
        n = 4;
      else if (lead >= 0xE0)
        n = 3;
      else if (lead >= 0xC0)
        n = 2;
      glyphs.emplace_back(row.substr(i, n));
      i += n;
    }
  }
  return glyphs;
}

// The terminal's colour code for a PC colour, as the picture reports it:
// ANSI order (PC 1 blue is ANSI 4, PC 4 red is ANSI 1), "8"-"f" bright.
char TerminalColour(int pc) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return "0123456789abcdef"[kAnsi[pc & 7] + (pc & 8)];
}

std::string g_written;
void Collect(std::string_view bytes) { g_written.append(bytes); }

// Compares what the terminal shows with the console model, cell by cell.
void ExpectTerminalShowsModel(const TerminalPicture& picture) {
  ASSERT_TRUE(picture.ok) << "the terminal emulator did not run";
  const std::vector<std::string> glyphs = Glyphs();
  ASSERT_EQ(glyphs.size(), 256u);
  int wrongCells = 0;
  for (int row = 0; row < kScreenRows; ++row) {
    std::string text;
    for (int column = 0; column < kScreenColumns; ++column) {
      const ConsoleCell& cell = ScreenCell(column, row);
      text += glyphs[cell.ch];
      const char fg = TerminalColour(cell.attr & 0x0F);
      const char bg = TerminalColour((cell.attr >> 4) & 0x07);
      if (picture.Foreground(column, row) != fg || picture.Background(column, row) != bg) {
        if (++wrongCells <= 5) {
          ADD_FAILURE() << "colour of column " << column + 1 << ", row " << row + 1 << ": shown "
                        << picture.Foreground(column, row) << picture.Background(column, row)
                        << ", model " << fg << bg << " (attribute " << int(cell.attr) << ")";
        }
      }
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    EXPECT_EQ(picture.rows[static_cast<std::size_t>(row)], text) << "row " << row + 1;
  }
  EXPECT_EQ(wrongCells, 0);
  if (CursorVisible()) {
    EXPECT_EQ(picture.cursorColumn, WindowLeft() - 1 + CursorColumn() - 1);
    EXPECT_EQ(picture.cursorRow, WindowTop() - 1 + CursorRow() - 1);
  }
}

// Sets the attribute through the console's own operations.
void UseColours(int foreground, int background, bool blink) {
  SetTextColour(foreground + (blink ? 16 : 0));
  SetBackColour(background);
}

// Every character 0-255 several times over, each cell in a colour of its
// own: all 16 foregrounds on all 8 backgrounds, some blinking.
void FillEveryGlyph() {
  for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
    UseColours((i * 7 + i / 256) % 16, (i / 16 + i / 3) % 8, (i / 5) % 7 == 0);
    PutTextAt(i % kScreenColumns, i / kScreenColumns, std::string(1, static_cast<char>(i % 256)));
  }
  MoveCursor(37, 12);
}

// A session's kind of picture: a window above a status bar, text that
// wraps and scrolls, box drawing, and the cursor after the last line.
void FillSession() {
  SetWindow(1, 1, 80, 24);
  UseColours(7, 0, false);
  ClearWindow();
  for (int line = 0; line < 30; ++line) {
    UseColours(line % 16, line % 8, line % 9 == 0);
    ConsoleWrite("\xC9\xCD\xCD\xBB line " + std::to_string(line) + " \xB3\xB0\xB1\xB2\xDB ");
    if (line % 4 == 0) ConsoleWrite(std::string(70, '\xC4'));  // wraps onto the next row
    ConsoleWrite("\r\n");
  }
  UseColours(15, 1, false);
  PutTextAt(0, 24, std::string(80, ' '));
  PutTextAt(2, 24, "\xFA ANSI \xFA [Test Caller] \x18\x19 time 59");
  UseColours(14, 4, false);
  ConsoleWrite("last line, no line end");
}

struct PictureCase {
  const char* name;
  void (*fill)();
};

TEST(PresenterRoundTripE2E, FullRepaintShowsTheModel) {
  const PictureCase cases[] = {
      {"every glyph in every colour", FillEveryGlyph},
      {"a session's screen", FillSession},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleResetModel();
    c.fill();
    g_written.clear();
    PresenterStartForTest(Collect);
    PresenterFlush();
    PresenterStopForTest();
    ASSERT_FALSE(g_written.empty());
    ExpectTerminalShowsModel(RenderTerminal(g_written, kScreenColumns, kScreenRows));
  }
  ConsoleResetModel();
}

TEST(PresenterRoundTripE2E, LaterFlushesDrawOnlyTheChanges) {
  ConsoleResetModel();
  FillEveryGlyph();
  g_written.clear();
  PresenterStartForTest(Collect);
  PresenterFlush();
  const std::size_t full = g_written.size();

  // Edits of the kinds the door makes, each shown by a flush of its own.
  UseColours(12, 1, false);
  PutTextAt(10, 3, "changed \xDB\xB2\xB1\xB0");
  PresenterFlush();
  const std::size_t small = g_written.size() - full;
  SetWindow(1, 1, 80, 24);
  MoveCursor(1, 24);
  UseColours(10, 0, true);
  ConsoleWrite("a line that scrolls the window\r\n");
  PresenterFlush();
  UseColours(7, 0, false);
  MoveCursor(5, 5);
  ClearToLineEnd();
  PresenterFlush();
  ClearWindow();
  ConsoleWrite("\x01\x02 after the clear");
  PresenterFlush();
  PresenterStopForTest();

  EXPECT_LT(small, full / 20) << "a small change repainted the screen";
  ExpectTerminalShowsModel(RenderTerminal(g_written, kScreenColumns, kScreenRows));
  ConsoleResetModel();
}

}  // namespace
