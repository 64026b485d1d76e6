// The console model: writing, wrapping, scrolling inside a window, the
// widened corner write, clearing, direct writes and the attribute.
#include <gtest/gtest.h>

#include <string>

#include "screen/console/model.h"
#include "screen/console/window.h"
#include "screen/console/write.h"
#include "support/console_picture.h"

using namespace std::string_literals;

namespace {

class ConsoleModelTest : public ::testing::Test {
 protected:
  void SetUp() override { ConsoleResetModel(); }
  void TearDown() override { ConsoleResetModel(); }
};

// Fill every screen row with its own letter, so scrolling can be seen.
void FillRowsWithLetters() {
  for (int row = 0; row < kScreenRows; ++row) {
    PutTextAt(0, row, std::string(kScreenColumns, static_cast<char>('A' + row)));
  }
}

TEST_F(ConsoleModelTest, StartsBlankInLightGreyWithTheCursorHome) {
  EXPECT_EQ(TextAttribute, 7);
  EXPECT_EQ(WindowLimit.column, 79);
  EXPECT_EQ(WindowLimit.row, 24);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(ScreenRowText(12), std::string(80, ' '));
  EXPECT_EQ(ScreenCell(79, 24).attr, 7);
  EXPECT_TRUE(CursorVisible());
}

TEST_F(ConsoleModelTest, WritesInTheCurrentAttributeAndAdvances) {
  TextAttribute = 0x1E;
  ConsoleWrite("Hi");
  EXPECT_EQ(RowText(1), "Hi");
  EXPECT_EQ(CellAttr(1, 1), 0x1E);
  EXPECT_EQ(CellAttr(2, 1), 0x1E);
  EXPECT_EQ(CellAttr(3, 1), 7);
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(ConsoleModelTest, ControlCodes) {
  struct Case {
    const char* name;
    std::string text;
    int column, row;
    std::string row1, row2;
  };
  const Case cases[] = {
      {"CR to the left edge", "abc\r", 1, 1, "abc", ""},
      {"LF down, same column", "abc\n", 4, 2, "abc", ""},
      {"CR LF", "ab\r\ncd", 3, 2, "ab", "cd"},
      {"BS left, erasing nothing", "abc\b", 3, 1, "abc", ""},
      {"BS then overwrite", "abc\bX", 4, 1, "abX", ""},
      {"BS at the left edge stays", "\b\bZ", 2, 1, "Z", ""},
      {"BEL shows nothing", "a\ab", 3, 1, "ab", ""},
      {"NUL, ESC, TAB and DEL are shown", "\0\x1b\t\x7f"s, 5, 1, "\0\x1b\t\x7f"s, ""},
  };
  for (const Case& c : cases) {
    ConsoleResetModel();
    ConsoleWrite(c.text);
    EXPECT_EQ(CursorColumn(), c.column) << c.name;
    EXPECT_EQ(CursorRow(), c.row) << c.name;
    EXPECT_EQ(RowText(1), c.row1) << c.name;
    EXPECT_EQ(RowText(2), c.row2) << c.name;
  }
}

TEST_F(ConsoleModelTest, WrapsPastTheRightEdge) {
  MoveCursor(79, 1);
  ConsoleWrite("xyz");
  EXPECT_EQ(CellChar(79, 1), 'x');
  EXPECT_EQ(CellChar(80, 1), 'y');
  EXPECT_EQ(RowText(2), "z");
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 2);
}

TEST_F(ConsoleModelTest, WritingTheLastCellScrollsTheFullScreen) {
  FillRowsWithLetters();
  TextAttribute = 0x40;
  MoveCursor(80, 25);
  ConsoleWrite("!");
  EXPECT_EQ(RowText(1), std::string(80, 'B'));
  EXPECT_EQ(RowText(24), std::string(79, 'Y') + "!");
  EXPECT_EQ(ScreenRowText(24), std::string(80, ' '));
  EXPECT_EQ(CellAttr(1, 25), 0x40);  // the new line is blank in the attribute
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 25);
}

TEST_F(ConsoleModelTest, LineFeedAtTheBottomScrollsOnlyTheWindow) {
  FillRowsWithLetters();
  SetWindow(11, 3, 20, 6);
  MoveCursor(4, 4);
  ConsoleWrite("\r\n");
  // Rows 3-6, columns 11-20 moved up one; row 6 of the window is blank.
  EXPECT_EQ(RowText(3), std::string(10, 'C') + std::string(10, 'D') + std::string(60, 'C'));
  EXPECT_EQ(RowText(5), std::string(10, 'E') + std::string(10, 'F') + std::string(60, 'E'));
  EXPECT_EQ(RowText(6), std::string(10, 'F') + std::string(10, ' ') + std::string(60, 'F'));
  EXPECT_EQ(RowText(2), std::string(80, 'B'));  // above the window
  EXPECT_EQ(RowText(7), std::string(80, 'G'));  // below the window
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 4);
}

TEST_F(ConsoleModelTest, WrapsAndScrollsInsideAWindow) {
  SetWindow(1, 1, 80, 24);  // the status bar's window
  PutTextAt(0, 24, "status");
  MoveCursor(80, 24);
  ConsoleWrite("ab");
  EXPECT_EQ(CellChar(80, 23), 'a');  // row 24 scrolled up to 23
  EXPECT_EQ(RowText(24), "b");
  EXPECT_EQ(RowText(25), "status");  // outside the window, untouched
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 24);
}

TEST_F(ConsoleModelTest, WidenedLimitLetsTheCornerBeWrittenWithoutScrolling) {
  FillRowsWithLetters();
  MoveCursor(80, 25);
  WindowLimit.column = 80;
  ConsoleWrite("X");
  WindowLimit.column = 79;
  EXPECT_EQ(CellChar(80, 25), 'X');
  EXPECT_EQ(RowText(1), std::string(80, 'A'));  // nothing scrolled
  EXPECT_EQ(CursorColumn(), 81);
  EXPECT_EQ(CursorRow(), 25);
}

TEST_F(ConsoleModelTest, CharacterAfterTheCornerWriteContinuesOnANewLine) {
  FillRowsWithLetters();
  MoveCursor(80, 25);
  WindowLimit.column = 80;
  ConsoleWrite("X");
  WindowLimit.column = 79;
  ConsoleWrite("Z");
  EXPECT_EQ(RowText(1), std::string(80, 'B'));  // now it scrolls
  EXPECT_EQ(CellChar(80, 24), 'X');
  EXPECT_EQ(RowText(25), "Z");
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 25);
}

TEST_F(ConsoleModelTest, CornerWriteOnAnUpperRowLeavesTheCursorBeyondTheEdge) {
  MoveCursor(80, 3);
  WindowLimit.column = 80;
  ConsoleWrite("X");
  WindowLimit.column = 79;
  EXPECT_EQ(CursorColumn(), 81);
  ConsoleWrite("\b");  // BS steps back onto the screen
  EXPECT_EQ(CursorColumn(), 80);
  ConsoleWrite("Y");
  EXPECT_EQ(CellChar(80, 3), 'Y');
  EXPECT_EQ(CursorRow(), 4);
}

TEST_F(ConsoleModelTest, LimitBeyondTheScreenNeverWritesOutsideIt) {
  // WindowLimit is a shared record; nonsense in it must not reach memory
  // outside the cells.
  WindowLimit = WindowCorner{500, 300};
  MoveCursor(80, 25);
  ConsoleWrite("abc");
  EXPECT_EQ(CellChar(80, 24), 'a');  // the screen's edge still wraps
  EXPECT_EQ(RowText(25), "bc");
  WindowLimit = WindowCorner{-5, -5};
  ConsoleWrite("de");
  ClearWindow();
  ClearToLineEnd();
  EXPECT_GE(CursorColumn(), 1);
}

TEST_F(ConsoleModelTest, SetWindowValidatesAndHomesTheCursor) {
  struct Case {
    int left, top, right, bottom;
    bool accepted;
  };
  const Case cases[] = {
      {1, 1, 80, 25, true},  {5, 3, 60, 20, true},  {7, 7, 7, 7, true},
      {0, 1, 80, 25, false}, {1, 0, 80, 25, false}, {1, 1, 81, 25, false},
      {1, 1, 80, 26, false}, {10, 1, 9, 25, false}, {1, 10, 80, 9, false},
  };
  for (const Case& c : cases) {
    ConsoleResetModel();
    SetWindow(3, 4, 50, 20);
    MoveCursor(5, 5);
    SetWindow(c.left, c.top, c.right, c.bottom);
    if (c.accepted) {
      EXPECT_EQ(WindowLeft(), c.left);
      EXPECT_EQ(WindowTop(), c.top);
      EXPECT_EQ(WindowLimit.column, c.right - 1);
      EXPECT_EQ(WindowLimit.row, c.bottom - 1);
      EXPECT_EQ(CursorColumn(), 1);
      EXPECT_EQ(CursorRow(), 1);
    } else {
      EXPECT_EQ(WindowLeft(), 3) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
      EXPECT_EQ(WindowLimit.column, 49);
      EXPECT_EQ(CursorColumn(), 5);
      EXPECT_EQ(CursorRow(), 5);
    }
  }
}

TEST_F(ConsoleModelTest, MoveCursorIsWindowRelativeAndIgnoresTargetsOutside) {
  SetWindow(11, 6, 30, 10);  // 20 columns, 5 rows
  MoveCursor(3, 2);
  ConsoleWrite("*");
  EXPECT_EQ(CellChar(13, 7), '*');
  const int outside[][2] = {{0, 1}, {1, 0}, {21, 1}, {1, 6}, {-1, 3}, {200, 200}};
  for (const auto& target : outside) {
    MoveCursor(2, 2);
    MoveCursor(target[0], target[1]);
    EXPECT_EQ(CursorColumn(), 2) << target[0] << "," << target[1];
    EXPECT_EQ(CursorRow(), 2);
  }
  MoveCursor(20, 5);
  EXPECT_EQ(CursorColumn(), 20);
  EXPECT_EQ(CursorRow(), 5);
}

TEST_F(ConsoleModelTest, ClearWindowBlanksOnlyTheWindowInTheAttribute) {
  FillRowsWithLetters();
  SetWindow(2, 2, 4, 3);
  MoveCursor(2, 2);
  TextAttribute = 0x17;
  ClearWindow();
  EXPECT_EQ(RowText(2), "B   " + std::string(76, 'B'));
  EXPECT_EQ(RowText(3), "C   " + std::string(76, 'C'));
  EXPECT_EQ(RowText(4), std::string(80, 'D'));
  EXPECT_EQ(CellAttr(2, 2), 0x17);
  EXPECT_EQ(CellAttr(1, 2), 7);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(ConsoleModelTest, ClearToLineEndStopsAtTheWindowEdgeAndKeepsTheCursor) {
  FillRowsWithLetters();
  SetWindow(1, 1, 40, 25);
  MoveCursor(31, 5);
  TextAttribute = 0x20;
  ClearToLineEnd();
  EXPECT_EQ(RowText(5), std::string(30, 'E') + std::string(10, ' ') + std::string(40, 'E'));
  EXPECT_EQ(CellAttr(31, 5), 0x20);
  EXPECT_EQ(CellAttr(41, 5), 7);
  EXPECT_EQ(CursorColumn(), 31);
  EXPECT_EQ(CursorRow(), 5);
}

TEST_F(ConsoleModelTest, PutTextAtIsClippedAndLeavesCursorAndWindowAlone) {
  SetWindow(1, 1, 80, 24);
  MoveCursor(7, 8);
  TextAttribute = 0x1F;
  PutTextAt(74, 24, "0123456789");  // status bar row, outside the window
  EXPECT_EQ(RowText(25), std::string(74, ' ') + "012345");
  EXPECT_EQ(CellAttr(75, 25), 0x1F);
  PutTextAt(-3, 0, "abcdef");  // starts left of the screen
  EXPECT_EQ(RowText(1), "def");
  PutTextAt(0, 25, "no such row");
  PutTextAt(0, -1, "no such row");
  PutTextAt(80, 3, "beyond");
  EXPECT_EQ(RowText(4), "");
  PutTextAt(0, 2, "\r\n\a");  // controls are cells here
  EXPECT_EQ(ScreenRowText(2).substr(0, 3), "\r\n\a");
  EXPECT_EQ(CursorColumn(), 7);
  EXPECT_EQ(CursorRow(), 8);
  EXPECT_EQ(WindowLimit.row, 23);
}

TEST_F(ConsoleModelTest, AttributeOperations) {
  struct Case {
    const char* name;
    std::uint8_t before;
    void (*op)();
    std::uint8_t after;
  };
  const Case cases[] = {
      {"fg 14 keeps background, clears blink", 0x97, [] { SetTextColour(14); }, 0x1E},
      {"fg 0", 0x47, [] { SetTextColour(0); }, 0x40},
      {"fg 16 is black blinking", 0x17, [] { SetTextColour(16); }, 0x90},
      {"fg 31 is white blinking", 0x20, [] { SetTextColour(31); }, 0xAF},
      {"fg 99 is 3 blinking", 0x00, [] { SetTextColour(99); }, 0x83},
      {"bg 4 keeps fg and blink", 0x8E, [] { SetBackColour(4); }, 0xCE},
      {"bg 9 is 1", 0x07, [] { SetBackColour(9); }, 0x17},
      {"intensity on", 0x11, [] { SetIntensityBit(); }, 0x19},
      {"intensity off", 0x9F, [] { ClearIntensityBit(); }, 0x97},
  };
  for (const Case& c : cases) {
    TextAttribute = c.before;
    c.op();
    EXPECT_EQ(TextAttribute, c.after) << c.name;
  }
}

TEST_F(ConsoleModelTest, OutsideCellsReadAsBlank) {
  EXPECT_EQ(ScreenCell(80, 0).ch, ' ');
  EXPECT_EQ(ScreenCell(-1, 0).ch, ' ');
  EXPECT_EQ(ScreenCell(0, 25).attr, 7);
  EXPECT_EQ(ScreenRowText(25), "");
}

TEST_F(ConsoleModelTest, CursorShape) {
  SetCursorShape(false, 99);
  EXPECT_FALSE(CursorVisible());
  EXPECT_EQ(CursorPercent(), 99);
  SetCursorShape(true, 15);
  EXPECT_TRUE(CursorVisible());
  EXPECT_EQ(CursorPercent(), 15);
  SetCursorShape(true, 400);
  EXPECT_EQ(CursorPercent(), 100);
}

}  // namespace
