// Row 25 as the sysop sees it: characters and attributes.
#include "door/io/status_bar.h"

#include <gtest/gtest.h>

#include <string>

#include "door/io/input.h"
#include "door/records.h"
#include "screen/console/window.h"
#include "screen/console/write.h"
#include "screen/presenter/link.h"
#include "screen/presenter/presenter.h"
#include "support/console_picture.h"
#include "support/door_fixture.h"
#include "support/door_process.h"

namespace {

class StatusBarTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    DoorSettings.DoorName = "\xFA ANSI \xFA";
    CallerInfo.UserName = "SysOp";
    CallerInfo.TimeLimit = 999;
    DoorSession.LastShownMinutes = 999;
  }
  static std::string Row25() {
    std::string row;
    for (int c = 1; c <= 80; ++c) row += CellChar(c, 25);
    return row;
  }
};

// Attribute runs of the default bar: blue background (1) with bracket 8,
// text 7 and high 15 foregrounds.
struct AttrRun {
  int from, to;
  std::uint8_t attr;
};

TEST_F(StatusBarTest, DefaultBarPicture) {
  DrawStatusBar();
  const std::string expected =
      " [user] SysOp                     \xFA ANSI \xFA          [time] 999  \xB3 alt-z / help  ";
  ASSERT_EQ(expected.size(), 80u);
  EXPECT_EQ(Row25(), expected);

  const AttrRun runs[] = {
      {1, 2, 0x18},   {3, 3, 0x1F},   {4, 6, 0x17},   {7, 7, 0x18},   {8, 8, 0x17},
      {9, 13, 0x1F},  {14, 52, 0x17}, {53, 53, 0x18}, {54, 54, 0x1F}, {55, 57, 0x17},
      {58, 59, 0x18}, {60, 62, 0x1F}, {63, 66, 0x18}, {67, 67, 0x1F}, {68, 69, 0x17},
      {70, 70, 0x18}, {71, 72, 0x1F}, {73, 73, 0x18}, {74, 74, 0x17}, {75, 75, 0x1F},
      {76, 80, 0x17},
  };
  for (const AttrRun& r : runs) {
    for (int c = r.from; c <= r.to; ++c) EXPECT_EQ(CellAttr(c, 25), r.attr) << "column " << c;
  }
}

TEST_F(StatusBarTest, ConfinesOutputToRows1To24AndRestoresCursorAndColour) {
  MoveCursor(5, 7);
  SetTextColour(14);
  SetBackColour(2);
  DrawStatusBar();
  EXPECT_EQ(WindowLimit.row, 23);
  EXPECT_EQ(CursorColumn(), 5);
  EXPECT_EQ(CursorRow(), 7);
  EXPECT_EQ(TextAttribute, 0x2E);
  EXPECT_TRUE(CursorVisible());

  // Clearing and scrolling leave row 25 alone.
  std::string before = Row25();
  ClearWindow();
  for (int i = 0; i < 30; ++i) ConsoleWrite("line\r\n");
  EXPECT_EQ(Row25(), before);
}

TEST_F(StatusBarTest, CursorOnRow25LandsAtWindowTopLeft) {
  MoveCursor(10, 25);
  DrawStatusBar();
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(StatusBarTest, BlinkBitDoesNotSurvive) {
  SetTextColour(7 + 16);  // blink on
  ASSERT_NE(TextAttribute & 0x80, 0);
  DrawStatusBar();
  EXPECT_EQ(TextAttribute & 0x80, 0);
}

TEST_F(StatusBarTest, LongNameRunsOverDoorNameAndTimeIsWrittenLast) {
  CallerInfo.UserName = std::string(60, 'N');
  DrawStatusBar();
  std::string row = Row25();
  EXPECT_EQ(row.substr(8, 51), std::string(51, 'N'));  // columns 9..59
  EXPECT_EQ(row.substr(59, 3), "999");                 // columns 60..62 over the name
  EXPECT_EQ(row.substr(62, 6), "NNNNNN");
}

// The field runs from column 60 up to the separator in column 65; each
// update writes the whole figure and blanks what is left of the earlier one.
TEST_F(StatusBarTest, TimeFieldUpdates) {
  struct Case {
    std::int32_t minutes;
    const char* shown;  // columns 60..65
  };
  const Case cases[] = {
      {32767, "32767\xB3"}, {32766, "32766\xB3"}, {10, "10   \xB3"},  {9, "9    \xB3"},
      {-3, "-3   \xB3"},    {12345, "12345\xB3"}, {123456, "123456"},
  };
  DrawStatusBar();
  for (const Case& c : cases) {
    UpdateStatusTime(c.minutes);
    EXPECT_EQ(Row25().substr(59, 6), c.shown) << c.minutes;
    EXPECT_EQ(CellAttr(60, 25), 0x1F);
  }
}

TEST_F(StatusBarTest, FullDrawWritesFiveDigitTimeWhole) {
  CallerInfo.TimeLimit = 32756;
  DrawStatusBar();
  EXPECT_EQ(Row25().substr(59, 5), "32756");
}

TEST_F(StatusBarTest, HelpLineReplacesBarUpToColumn79) {
  DrawStatusBar();
  char col80 = CellChar(80, 25);
  DrawStatusHelp();
  EXPECT_TRUE(DoorSession.StatusHelpShown);
  const std::string help =
      "  alt-c / chat  \xB3  alt-h / hangup  \xB3  alt-k / kick  \xB3  alt-z / return ";
  ASSERT_EQ(help.size(), 70u);
  EXPECT_EQ(Row25().substr(0, 79), help + std::string(9, ' '));
  EXPECT_EQ(CellChar(80, 25), col80);
  for (int c = 1; c <= 79; ++c) EXPECT_EQ(CellAttr(c, 25), 0x17) << c;
}

TEST_F(StatusBarTest, DisabledBarDrawsNothing) {
  DoorSettings.StatusBarEnabled = false;
  DrawStatusHelp();
  EXPECT_FALSE(DoorSession.StatusHelpShown);
  EXPECT_EQ(RowText(25), "");
  EXPECT_EQ(WindowLimit.row, 24);
}

TEST_F(StatusBarTest, TimeLeftCountsWholeMinutesAcrossMidnight) {
  struct Case {
    int startH, startM, startS, nowH, nowM, nowS;
    std::int32_t limit, left;
  };
  const Case cases[] = {
      {12, 0, 0, 12, 9, 59, 10, 1},   // remaining seconds do not count
      {12, 0, 0, 12, 10, 0, 10, 0},   // ten whole minutes
      {23, 50, 0, 0, 5, 0, 60, 45},   // past midnight: 15 minutes later
      {10, 0, 0, 11, 5, 0, 100, 35},  // over an hour: 65 minutes
  };
  for (const Case& c : cases) {
    DoorSession.StartTime = {c.startH, c.startM, c.startS, 0};
    CallerInfo.TimeLimit = c.limit;
    SetClock(c.nowH, c.nowM, c.nowS);
    EXPECT_EQ(TimeLeft(), c.left);
  }
}

TEST_F(StatusBarTest, LimitCheckRewritesTimeOnlyOnChange) {
  DrawStatusBar();
  SetClock(12, 1, 0);
  CheckSessionLimits();
  EXPECT_EQ(DoorSession.LastShownMinutes, 998);
  EXPECT_EQ(Row25().substr(59, 4), "998 ");
  // While the help line shows, the value moves on but nothing is written.
  DrawStatusHelp();
  std::string help = Row25();
  SetClock(12, 2, 0);
  CheckSessionLimits();
  EXPECT_EQ(DoorSession.LastShownMinutes, 997);
  EXPECT_EQ(Row25(), help);
}

std::string g_terminalBytes;
void KeepTerminalBytes(std::string_view bytes) { g_terminalBytes += bytes; }

// The time field as the sysop reads it on a terminal (a real terminal
// emulator replays what the presenter sent) when a minute passes on the
// door's clock: the whole new figure, nothing left of the old one, the
// separator in column 65 in place.
TEST_F(StatusBarTest, TimeFieldOnTheSysopsTerminalAsAMinutePasses) {
  struct Case {
    std::int32_t limit;
    const char* before;  // columns 54-65 of the terminal's row 25
    const char* after;
  };
  const Case cases[] = {
      {10, "[time] 10   \u2502", "[time] 9    \u2502"},
      {32767, "[time] 32767\u2502", "[time] 32766\u2502"},
  };
  for (const Case& c : cases) {
    SetClock(12, 0, 0);
    CallerInfo.TimeLimit = c.limit;
    DoorSession.LastShownMinutes = c.limit;
    DrawStatusBar();
    g_terminalBytes.clear();
    PresenterStartForTest(KeepTerminalBytes);
    PresenterFlush();
    TerminalPicture before = RenderTerminal(g_terminalBytes, 80, 25);
    SetClock(12, 1, 0);
    CheckSessionLimits();
    PresenterFlush();
    TerminalPicture after = RenderTerminal(g_terminalBytes, 80, 25);
    PresenterStopForTest();
    ASSERT_TRUE(before.ok && after.ok);
    EXPECT_NE(before.rows[24].find(c.before), std::string::npos) << before.rows[24];
    EXPECT_NE(after.rows[24].find(c.after), std::string::npos) << after.rows[24];
  }
}

}  // namespace
