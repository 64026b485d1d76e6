// The presenter on a recording sink: what the terminal is sent for the
// model, checked by replaying it on a small terminal, and how many bytes and
// writes that costs.
#include "screen/presenter/presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "screen/ansi/sgr.h"
#include "screen/console/cp437.h"
#include "screen/console/model.h"
#include "screen/console/window.h"
#include "screen/console/write.h"
#include "screen/presenter/link.h"
#include "screen/presenter/painter.h"
#include "screen/presenter/view.h"
#include "terminal_mirror.h"

namespace {

std::vector<std::string> g_writes;
void Record(std::string_view bytes) { g_writes.emplace_back(bytes); }

// ANSI colour number of each dark PC colour.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class PresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConsoleResetModel();
    g_writes.clear();
    PresenterStartForTest(Record);
  }
  void TearDown() override {
    PresenterStopForTest();
    ConsoleResetModel();
  }

  // Flush and replay what was sent on the mirror; the bytes of this flush.
  std::string FlushToMirror() {
    std::size_t before = g_writes.size();
    PresenterFlush();
    std::string sent;
    for (std::size_t i = before; i < g_writes.size(); ++i) sent += g_writes[i];
    mirror.Feed(sent);
    return sent;
  }

  // The mirror shows every cell of the model in its colours, and the cursor.
  void ExpectMirrorShowsModel() {
    EXPECT_EQ(mirror.unknown, 0);
    EXPECT_EQ(mirror.scrolls, 0);
    for (int row = 0; row < kScreenRows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        const ConsoleCell& cell = ScreenCell(column, row);
        const MirrorCell& shown = mirror.cells[row][column];
        int fg = cell.attr & 15;
        int expectFg = (fg >= 8 ? 90 : 30) + kAnsiOfPc[fg & 7];
        int expectBg = 40 + kAnsiOfPc[(cell.attr >> 4) & 7];
        ASSERT_EQ(shown.glyph, std::string(Cp437Glyph(cell.ch))) << column << "," << row;
        ASSERT_EQ(shown.fg, expectFg) << column << "," << row;
        ASSERT_EQ(shown.bg, expectBg) << column << "," << row;
        ASSERT_EQ(shown.blink, (cell.attr & 0x80) != 0) << column << "," << row;
      }
    }
    EXPECT_EQ(mirror.cursorVisible, CursorVisible());
    if (CursorVisible()) {
      // Beyond the right edge (after a corner write) it shows in the last column.
      EXPECT_EQ(mirror.column, std::min(WindowLeft() + CursorColumn() - 2, kScreenColumns - 1));
      EXPECT_EQ(mirror.row, WindowTop() + CursorRow() - 2);
    }
  }

  // At a terminal size of `columns` x `rows`: the mirror shows the model
  // laid out for it and nothing else, whatever it showed before.
  void ExpectMirrorShowsLayout(int columns, int rows) {
    ASSERT_EQ(mirror.width, columns);
    ASSERT_EQ(mirror.height, rows);
    EXPECT_EQ(mirror.unknown, 0);
    EXPECT_EQ(mirror.scrolls, 0);
    const int cursorRow0 = WindowTop() + CursorRow() - 2;
    const ViewLayout layout = LayOutView(ViewTarget{columns, rows, WindowLimit.row}, cursorRow0);
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        const MirrorCell& shown = mirror.cells[row][column];
        if (row >= layout.rows || column >= layout.columns) {
          ASSERT_EQ(shown.glyph, " ") << column << "," << row;
          ASSERT_EQ(shown.bg, 49) << column << "," << row;
          continue;
        }
        const ConsoleCell& cell = ScreenCell(column, layout.modelRow[row]);
        ASSERT_EQ(shown.glyph, std::string(Cp437Glyph(cell.ch))) << column << "," << row;
        ASSERT_EQ(shown.bg, 40 + kAnsiOfPc[(cell.attr >> 4) & 7]) << column << "," << row;
      }
    }
    EXPECT_EQ(mirror.row, layout.TerminalRowOf(cursorRow0));
  }

  // The menu in a window of rows 1-24 above a bar on row 25, the cursor
  // behind "Selection:".
  static void DrawMenuAndBar() {
    TextAttribute = 0x0B;
    ConsoleWrite("[1] ANSI     Test Suite\r\n[2] VT240    Test Suite\r\n"
                 "[3] TVI-912c Test Suite\r\n[4] ANSI Music\r\n[9] Quit\r\n\r\nSelection:");
    const int column = CursorColumn(), row = CursorRow();
    TextAttribute = 0x1F;
    PutTextAt(0, 24, kBar);
    SetWindow(1, 1, 80, 24);
    MoveCursor(column, row);
    TextAttribute = 0x07;
  }
  static constexpr const char* kBar =
      " [user] SysOp                     \xFA ANSI \xFA          [time] 999  \xB3 alt-z / help  ";
  // The bar as a terminal `columns` wide shows it (its first `columns`
  // characters, trailing blanks cut).
  static std::string BarText(int columns) {
    std::string text;
    for (int i = 0; i < columns && kBar[i] != 0; ++i) {
      text += Cp437Glyph(static_cast<std::uint8_t>(kBar[i]));
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  TerminalMirror mirror;
};

// The bar stays whole on the terminal's last row (row 25 when there is
// room), the row being written stays in view, and a narrow terminal shows
// the left-hand columns of both.
TEST_F(PresenterTest, EachTerminalSizeShowsTheBarAndTheRowBeingWritten) {
  struct Case {
    int columns, rows;
    int barRow;    // terminal row of the bar
    int pauseRow;  // terminal row of a prompt written on the window's last row
  };
  const Case cases[] = {{80, 24, 23, 22}, {80, 25, 24, 23}, {132, 50, 24, 23}, {60, 20, 19, 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    ConsoleResetModel();
    mirror = TerminalMirror{};
    mirror.Resize(c.columns, c.rows);
    PresenterResizeForTest(c.columns, c.rows);
    DrawMenuAndBar();
    FlushToMirror();
    ExpectMirrorShowsLayout(c.columns, c.rows);
    EXPECT_EQ(mirror.RowText(0), "[1] ANSI     Test Suite");
    EXPECT_EQ(mirror.RowText(6), "Selection:");
    EXPECT_EQ(mirror.RowText(c.barRow), BarText(c.columns));

    // A screen that writes on the window's last row (the music screen's
    // pause prompt) and so scrolls its own first rows away.
    ClearWindow();
    for (int i = 1; i <= 23; ++i) ConsoleWrite("line " + std::to_string(i) + "\r\n");
    ConsoleWrite("-=:[PAUSE]:=-");
    FlushToMirror();
    ExpectMirrorShowsLayout(c.columns, c.rows);
    EXPECT_EQ(mirror.RowText(c.pauseRow), "-=:[PAUSE]:=-");
    EXPECT_EQ(mirror.RowText(c.barRow), BarText(c.columns));
    EXPECT_EQ(mirror.row, c.pauseRow);

    // Back to the menu: the window's top is in view again.
    ClearWindow();
    ConsoleWrite("[1] ANSI     Test Suite\r\n");
    FlushToMirror();
    ExpectMirrorShowsLayout(c.columns, c.rows);
    EXPECT_EQ(mirror.RowText(0), "[1] ANSI     Test Suite");
    EXPECT_EQ(mirror.RowText(c.barRow), BarText(c.columns));
    if (HasFatalFailure()) return;
  }
}

// Every size change redraws the whole terminal at its new size: the menu and
// the bar whole, nothing of the picture of the old size left.
TEST_F(PresenterTest, ResizeRedrawsTheWholeTerminalAtTheNewSize) {
  struct Size {
    int columns, rows, barRow;
  };
  DrawMenuAndBar();
  FlushToMirror();
  const Size sizes[] = {{80, 24, 23}, {132, 50, 24}, {60, 20, 19}, {80, 25, 24}, {40, 10, 9}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    // The terminal keeps what fits of its old picture, as terminals do.
    mirror.Resize(size.columns, size.rows);
    PresenterResizeForTest(size.columns, size.rows);
    g_writes.clear();
    FlushToMirror();
    EXPECT_EQ(g_writes.size(), 1u);
    ExpectMirrorShowsLayout(size.columns, size.rows);
    EXPECT_EQ(
        mirror.RowText(0),
        std::string("[1] ANSI     Test Suite").substr(0, static_cast<std::size_t>(size.columns)));
    EXPECT_EQ(mirror.RowText(size.barRow), BarText(size.columns));
    // Later changes are drawn as changes again.
    PutTextAt(0, 2, "[3] changed");
    std::string sent = FlushToMirror();
    EXPECT_LT(sent.size(), 80u);
    ExpectMirrorShowsLayout(size.columns, size.rows);
    PutTextAt(0, 2, "[3] TVI-912c");
    FlushToMirror();
    if (HasFatalFailure()) return;
  }
}

// On a terminal shorter than the model the view follows the cursor row by
// row, with the bar untouched below it.
TEST_F(PresenterTest, ShortTerminalFollowsTheCursorDownTheWindow) {
  mirror.Resize(80, 24);
  PresenterResizeForTest(80, 24);
  DrawMenuAndBar();
  ClearWindow();
  FlushToMirror();
  for (int i = 1; i <= 30; ++i) {
    const std::string line = "line " + std::to_string(i);
    ConsoleWrite(line);
    FlushToMirror();
    ExpectMirrorShowsLayout(80, 24);
    EXPECT_EQ(mirror.RowText(mirror.row), line);
    EXPECT_EQ(mirror.RowText(23), BarText(80));
    ConsoleWrite("\r\n");
    if (HasFatalFailure()) return;
  }
}

TEST_F(PresenterTest, FirstFlushDrawsTheWholePictureInOneWrite) {
  TextAttribute = 0x1F;
  PutTextAt(0, 24, std::string(80, ' '));
  PutTextAt(3, 24, "\xB3 status \xFA");
  TextAttribute = 0x8C;  // blinking light red
  MoveCursor(10, 5);
  ConsoleWrite("Hello \x01\x7F");
  std::string sent = FlushToMirror();
  EXPECT_EQ(g_writes.size(), 1u);
  EXPECT_FALSE(mirror.lineWrap);  // a write in the last column must not scroll
  ExpectMirrorShowsModel();
  EXPECT_LT(sent.size(), 2600u);
}

TEST_F(PresenterTest, SmallChangeSendsOnlyThatChange) {
  FlushToMirror();
  g_writes.clear();
  MoveCursor(20, 7);
  TextAttribute = 0x4E;
  ConsoleWrite("Hi");
  std::string sent = FlushToMirror();
  ASSERT_EQ(g_writes.size(), 1u);
  EXPECT_NE(sent.find("Hi"), std::string::npos);
  EXPECT_LE(sent.size(), 48u);
  ExpectMirrorShowsModel();
}

TEST_F(PresenterTest, NothingChangedSendsNothing) {
  FlushToMirror();
  g_writes.clear();
  PresenterFlush();
  ConsoleWrite("");
  PresenterFlush();
  EXPECT_TRUE(g_writes.empty());
}

TEST_F(PresenterTest, FullScreenChangeCostsAFewKilobytesInOneWrite) {
  FlushToMirror();
  g_writes.clear();
  for (int row = 0; row < kScreenRows; ++row) {
    TextAttribute = static_cast<std::uint8_t>(row % 2 == 0 ? 0x1F : 0x70);
    PutTextAt(0, row, std::string(80, static_cast<char>('a' + row)));
  }
  std::string sent = FlushToMirror();
  ASSERT_EQ(g_writes.size(), 1u);
  EXPECT_LT(sent.size(), 2600u);
  ExpectMirrorShowsModel();

  // The same with three-byte glyphs throughout.
  g_writes.clear();
  PutTextAt(0, 0, std::string(80, '\xC4'));
  for (int row = 0; row < kScreenRows; ++row) PutTextAt(0, row, std::string(80, '\xB1'));
  sent = FlushToMirror();
  ASSERT_EQ(g_writes.size(), 1u);
  EXPECT_LT(sent.size(), 6600u);
  ExpectMirrorShowsModel();
}

TEST_F(PresenterTest, RandomChangesStayInStep) {
  std::mt19937 random(1234);
  FlushToMirror();
  for (int round = 0; round < 60; ++round) {
    int changes = 1 + static_cast<int>(random() % 20);
    for (int i = 0; i < changes; ++i) {
      TextAttribute = static_cast<std::uint8_t>(random());
      std::string text(1 + random() % 12, ' ');
      for (char& c : text) c = static_cast<char>(random());
      PutTextAt(static_cast<int>(random() % 85) - 2, static_cast<int>(random() % 25), text);
    }
    MoveCursor(1 + static_cast<int>(random() % 80), 1 + static_cast<int>(random() % 25));
    SetCursorShape(random() % 4 != 0, 15);
    FlushToMirror();
    ExpectMirrorShowsModel();
    if (HasFatalFailure()) return;
  }
}

TEST_F(PresenterTest, CursorFollowsTheModelAndItsVisibility) {
  SetWindow(11, 4, 70, 20);
  MoveCursor(5, 6);
  FlushToMirror();
  EXPECT_EQ(mirror.column, 14);
  EXPECT_EQ(mirror.row, 8);
  EXPECT_TRUE(mirror.cursorVisible);
  SetCursorShape(false, 15);
  FlushToMirror();
  EXPECT_FALSE(mirror.cursorVisible);
  SetCursorShape(true, 99);
  FlushToMirror();
  EXPECT_TRUE(mirror.cursorVisible);
}

TEST_F(PresenterTest, CursorBeyondTheRightEdgeIsShownInTheLastColumn) {
  MoveCursor(80, 25);
  WindowLimit.column = 80;
  ConsoleWrite("X");
  WindowLimit.column = 79;
  FlushToMirror();
  EXPECT_EQ(mirror.column, 79);
  EXPECT_EQ(mirror.row, 24);
  ExpectMirrorShowsModel();
}

TEST_F(PresenterTest, BellsBeforeAFlushRingOnceAndShowNothing) {
  FlushToMirror();
  ConsoleWrite("\a\a\a");
  FlushToMirror();
  EXPECT_EQ(mirror.bells, 1);
  FlushToMirror();
  EXPECT_EQ(mirror.bells, 1);
  ExpectMirrorShowsModel();
}

TEST_F(PresenterTest, ToneWithoutASpeakerRingsTheBellAndLastsItsTime) {
  FlushToMirror();
  std::int64_t start = platform::MonotonicMs();
  SoundTone(880, 30);
  EXPECT_GE(platform::MonotonicMs() - start, 30);
  std::string all;
  for (const std::string& w : g_writes) all += w;
  EXPECT_NE(all.find('\a'), std::string::npos);
}

TEST_F(PresenterTest, LongOutputFlushesOnItsOwnAtIntervals) {
  FlushToMirror();
  g_writes.clear();
  // The presenter looks at the clock only every 256 characters: 100 never
  // flush, however slowly they come.
  const std::int64_t flushed = platform::MonotonicMs();
  for (int i = 0; i < 100; ++i) ConsoleWriteChar('a');
  EXPECT_TRUE(g_writes.empty());  // no flush per character
  // Once the flush interval (20 ms) has passed on the presenter's own
  // clock, the next look at it flushes, and the 144 characters after that
  // look do not reach another.
  while (platform::MonotonicMs() - flushed <= 20) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (int i = 0; i < 300; ++i) ConsoleWriteChar('b');
  EXPECT_EQ(g_writes.size(), 1u);
}

TEST(PresenterHeadlessTest, HeadlessSendsNothingAndLogsToStandardError) {
  PresenterStopForTest();
  ConsoleResetModel();
  EXPECT_TRUE(ConsoleIsHeadless());
  ConsoleWrite("\a");
  PresenterFlush();
  testing::internal::CaptureStderr();
  ConsoleLogText("Error accessing file!\r\n\xB3\xFA\x1b"
                 "end");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error accessing file!\n\u2502\u00B7end");
}

TEST(PresenterHeadlessTest, LogTextIsNotWrittenWhileATerminalIsShown) {
  PresenterStartForTest(Record);
  testing::internal::CaptureStderr();
  ConsoleLogText("message");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  PresenterStopForTest();
}

TEST(SgrTest, ColourSequences) {
  struct Case {
    int from;
    std::uint8_t to;
    const char* sgr;
  };
  const Case cases[] = {
      {-1, 0x07, "\x1b[0;37;40m"},   {-1, 0x1E, "\x1b[0;93;44m"},  // yellow on blue
      {-1, 0x8C, "\x1b[0;91;40;5m"}, {0x07, 0x07, ""},
      {0x07, 0x01, "\x1b[34m"},                                 // PC blue
      {0x07, 0x04, "\x1b[31m"},                                 // PC red
      {0x07, 0x06, "\x1b[33m"},                                 // PC brown
      {0x07, 0x03, "\x1b[36m"},                                 // PC cyan
      {0x07, 0x05, "\x1b[35m"},      {0x07, 0x08, "\x1b[90m"},  // dark grey
      {0x07, 0x0F, "\x1b[97m"},      {0x07, 0x17, "\x1b[44m"},
      {0x07, 0x67, "\x1b[43m"},      {0x07, 0x87, "\x1b[5m"},
      {0x87, 0x07, "\x1b[25m"},      {0x07, 0xC9, "\x1b[94;41;5m"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendSgrChange(out, c.from, c.to);
    EXPECT_EQ(out, c.sgr) << c.from << " -> " << int(c.to);
  }
}

// The shell's prompt comes back on a blank row below all the text: the row
// after the last one holding text, or, when text stands on the terminal's
// last row (the status bar), the last row after the lowest blank row has
// been taken out.  Only a terminal full of text scrolls its top row away.
TEST(PainterTest, FarewellLeavesTheShellAFreshLineBelowTheText) {
  struct Case {
    const char* name;
    int columns, rows;
    bool message, bar, full;
    int scrolls;
    int promptRow;   // the cursor's row after the farewell
    int messageRow;  // where the message stands then, -1 none
    int barRow;      // where the bar stands then, -1 none
  };
  const Case cases[] = {
      {"start-up failure at 80x24", 80, 24, true, false, false, 0, 1, 0, -1},
      {"start-up failure at 80x25", 80, 25, true, false, false, 0, 1, 0, -1},
      {"start-up failure at 132x50", 132, 50, true, false, false, 0, 1, 0, -1},
      {"bar at 80x25", 80, 25, false, true, false, 0, 24, -1, 23},
      {"bar at 80x24", 80, 24, false, true, false, 0, 23, -1, 22},
      {"bar at 132x50", 132, 50, false, true, false, 0, 25, -1, 24},
      {"message and bar at 80x24", 80, 24, true, true, false, 0, 23, 0, 22},
      {"message and bar at 60x20", 60, 20, true, true, false, 0, 19, 0, 18},
      {"every row full at 80x25", 80, 25, false, true, true, 1, 24, -1, 23},
      {"nothing at all", 80, 25, false, false, false, 0, 0, -1, -1},
  };
  for (const Case& c : cases) {
    ConsoleResetModel();
    if (c.full) {
      for (int row = 0; row < kScreenRows; ++row) PutTextAt(0, row, "text");
    }
    if (c.message) ConsoleWrite("% unable to find ansi.cfg!\r\n");
    if (c.bar) {
      TextAttribute = 0x1F;
      PutTextAt(0, 24, " [user] status bar");
      SetWindow(1, 1, 80, 24);
      TextAttribute = 7;
    }
    TerminalPainter painter;
    TerminalMirror mirror;
    mirror.Resize(c.columns, c.rows);
    ViewTarget target{c.columns, c.rows, WindowLimit.row};
    std::string out;
    painter.Paint(ConsoleCellData(), PaintedCursor{0, 1, true}, target, false, out);
    mirror.Feed(out);
    out.clear();
    painter.AppendFarewell(out);
    mirror.Feed(out);
    EXPECT_TRUE(mirror.cursorVisible) << c.name;
    EXPECT_TRUE(mirror.lineWrap) << c.name;
    EXPECT_EQ(mirror.fg, 39) << c.name;
    EXPECT_EQ(mirror.bg, 49) << c.name;
    EXPECT_EQ(mirror.column, 0) << c.name;
    EXPECT_EQ(mirror.row, c.promptRow) << c.name;
    EXPECT_EQ(mirror.scrolls, c.scrolls) << c.name;
    EXPECT_EQ(mirror.RowText(c.promptRow), "") << c.name;
    EXPECT_EQ(mirror.cells[c.promptRow][0].bg, 49) << c.name;
    if (c.messageRow >= 0) {
      EXPECT_EQ(mirror.RowText(c.messageRow), "% unable to find ansi.cfg!") << c.name;
    }
    if (c.barRow >= 0) { EXPECT_EQ(mirror.RowText(c.barRow), " [user] status bar") << c.name; }
    EXPECT_EQ(mirror.unknown, 0) << c.name;
  }
  ConsoleResetModel();
}

// Which model rows a terminal shows, by its size, the window and the cursor.
TEST(PresenterViewTest, LayoutByTerminalSize) {
  struct Case {
    int columns, rows, windowBottom0, cursorRow0;
    int shownColumns, shownRows;
    int firstRow;  // model row on the terminal's top row
    int lastRow;   // model row on the terminal's last shown row
  };
  const Case cases[] = {
      {80, 25, 23, 23, 80, 25, 0, 24},   // as the model is
      {132, 50, 23, 10, 80, 25, 0, 24},  // the rest of the terminal blank
      {80, 24, 23, 0, 80, 24, 0, 24},    // the window's top while the cursor fits
      {80, 24, 23, 22, 80, 24, 0, 24},   // the last row that fits
      {80, 24, 23, 23, 80, 24, 1, 24},   // one lower: the view follows
      {60, 20, 23, 23, 60, 20, 5, 24},   // the bar pinned, columns cut
      {60, 20, 23, 7, 60, 20, 0, 24},
      {80, 24, 24, 24, 80, 24, 1, 24},  // no bar: the whole screen scrolls by
      {80, 24, 24, 3, 80, 24, 0, 23},
      {80, 1, 23, 12, 80, 1, 24, 24},  // room for the bar alone
      {0, 0, 23, 23, 80, 25, 0, 24},   // a size nobody could tell
  };
  for (const Case& c : cases) {
    ViewLayout layout = LayOutView(ViewTarget{c.columns, c.rows, c.windowBottom0}, c.cursorRow0);
    std::string what = std::to_string(c.columns) + "x" + std::to_string(c.rows) + " cursor " +
                       std::to_string(c.cursorRow0);
    EXPECT_EQ(layout.columns, c.shownColumns) << what;
    ASSERT_EQ(layout.rows, c.shownRows) << what;
    EXPECT_EQ(layout.modelRow[0], c.firstRow) << what;
    EXPECT_EQ(layout.modelRow[layout.rows - 1], c.lastRow) << what;
    // The rows of the window in order, then the pinned ones.
    for (int t = 1; t + 1 < layout.rows; ++t) {
      EXPECT_EQ(layout.modelRow[t], layout.modelRow[t - 1] + 1) << what << " row " << t;
    }
    if (c.cursorRow0 <= c.windowBottom0 && layout.rows > kScreenRows - 1 - c.windowBottom0) {
      EXPECT_GE(layout.TerminalRowOf(c.cursorRow0), 0) << what;  // always in view
    }
  }
}

}  // namespace
