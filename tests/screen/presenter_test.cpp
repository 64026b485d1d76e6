// The presenter on a recording sink: what the terminal is sent for the
// model, checked by replaying it on a small terminal, and how many bytes and
// writes that costs.
#include "screen/presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "screen/console_model.h"
#include "screen/console_services.h"
#include "screen/console_window.h"
#include "screen/console_write.h"
#include "screen/cp437.h"
#include "screen/presenter_link.h"
#include "screen/presenter_painter.h"
#include "screen/sgr.h"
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

  TerminalMirror mirror;
};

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
  for (int i = 0; i < 100; ++i) ConsoleWriteChar('a');
  EXPECT_TRUE(g_writes.empty());  // no flush per character
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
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

TEST(PainterTest, FarewellLeavesTheShellAFreshLineBelowThePicture) {
  ConsoleResetModel();
  TextAttribute = 0x1F;
  PutTextAt(0, 24, "status bar");
  SetCursorShape(false, 15);
  TerminalPainter painter;
  TerminalMirror mirror;
  std::string out;
  painter.Paint(ConsoleCellData(), PaintedCursor{0, 0, false}, false, out);
  mirror.Feed(out);
  out.clear();
  painter.AppendFarewell(out);
  mirror.Feed(out);
  EXPECT_TRUE(mirror.cursorVisible);
  EXPECT_TRUE(mirror.lineWrap);
  EXPECT_EQ(mirror.fg, 39);
  EXPECT_EQ(mirror.bg, 49);
  EXPECT_EQ(mirror.column, 0);
  // On a 25-row terminal the picture moved up one line, still readable.
  EXPECT_EQ(mirror.scrolls, 1);
  EXPECT_EQ(mirror.cells[23][0].glyph, "s");
  EXPECT_EQ(mirror.cells[24][0].bg, 49);
  EXPECT_EQ(mirror.unknown, 0);
  ConsoleResetModel();
}

}  // namespace
