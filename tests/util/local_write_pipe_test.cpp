// Sysop messages on the local console: the older "|" colour rule, direct
// writes at a screen position.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "screen/console/window.h"
#include "screen/console/write.h"
#include "support/console_picture.h"
#include "support/recording_comm.h"
#include "util/local_write.h"

using namespace std::string_literals;

namespace {

constexpr std::uint8_t kGreyOnBlue = 0x17;

struct LocalPipeCase {
  const char* name;
  std::string text;
  std::string shown;           // row 1
  std::uint8_t firstCellAttr;  // attribute of column 1 when something shows
  std::uint8_t attribute;      // TextAttribute afterwards
};

// Names the case in the test's listing.
void PrintTo(const LocalPipeCase& c, std::ostream* os) { *os << c.name; }

class LocalWritePipeTable : public ::testing::TestWithParam<LocalPipeCase> {
 protected:
  void SetUp() override {
    ResetScreenForTest();
    TextAttribute = kGreyOnBlue;
  }
  RecordingComm line;  // nothing may reach it
};

TEST_P(LocalWritePipeTable, ShowsTextWithColoursApplied) {
  const LocalPipeCase& c = GetParam();
  LocalWritePipe(c.text);
  EXPECT_EQ(RowText(1), c.shown);
  if (!c.shown.empty()) { EXPECT_EQ(static_cast<int>(CellAttr(1, 1)), c.firstCellAttr); }
  EXPECT_EQ(static_cast<int>(TextAttribute), c.attribute);
  EXPECT_EQ(line.Sent(), "");
}

const LocalPipeCase kLocalPipeCases[] = {
    {"Foreground", "|07Hi", "Hi", 0x17, 0x17},
    {"BrightForeground", "|14Hi", "Hi", 0x1E, 0x1E},
    // Not the door's pipe grammar: "B1" is no number, so black.
    {"BackgroundCodeGivesBlack", "|B1x", "x", 0x10, 0x10},
    {"DoubleBarShowsNothing", "||07", "", 0, 0x17},
    {"TrailingBarSetsBlack", "a|", "a", 0x17, 0x10},
    {"SpaceBeforeDigit", "| 7", "", 0, 0x17},
    {"AboveFifteenBlinks", "|16x", "x", 0x90, 0x90},
    {"TwentyThreeBlinksGrey", "|23x", "x", 0x97, 0x97},
    {"NegativeBlinksModSixteen", "|-1x", "x", 0x9F, 0x9F},
    {"CodeAtTheEnd", "ok|12", "ok", 0x17, 0x1C},
    {"ColourBetweenCharacters", "a|12b", "ab", 0x17, 0x1C},
    {"EscapeIsText", "\x1b[31m", "\x1b[31m", 0x17, 0x17},
    {"PlainText", "plain", "plain", 0x17, 0x17},
};

INSTANTIATE_TEST_SUITE_P(Cases, LocalWritePipeTable, ::testing::ValuesIn(kLocalPipeCases),
                         [](const auto& param) { return std::string(param.param.name); });

class LocalWrite : public ::testing::Test {
 protected:
  void SetUp() override { ResetScreenForTest(); }
};

TEST_F(LocalWrite, ColourChangesBetweenCharacters) {
  LocalWritePipe("a|12b");
  EXPECT_EQ(CellAttr(1, 1), 0x07);
  EXPECT_EQ(CellAttr(2, 1), 0x0C);
}

TEST_F(LocalWrite, LineEndMovesToNextRow) {
  LocalWritePipe("first\r\nsecond");
  EXPECT_EQ(RowText(1), "first");
  EXPECT_EQ(RowText(2), "second");
  EXPECT_EQ(CursorRow(), 2);
}

TEST_F(LocalWrite, LineEndAtBottomScrolls) {
  MoveCursor(1, 25);
  LocalWritePipe("bottom\r\n");
  EXPECT_EQ(RowText(24), "bottom");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 25);
}

// With no sysop terminal the message also goes to standard error, as text
// with the codes removed by the same rule.
TEST_F(LocalWrite, HeadlessLogGetsTheVisibleText) {
  ::testing::internal::CaptureStderr();
  LocalWritePipe("|12Hello |07there||07!\r\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Hello there!\n");
  EXPECT_EQ(RowText(1), "Hello there!");
}

TEST_F(LocalWrite, AtPositionClipsAtScreenEdge) {
  WriteAtPosition(75, 25, "0123456789");
  EXPECT_EQ(RowText(25), std::string(74, ' ') + "012345");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(LocalWrite, AtPositionIsOnTheScreenNotInTheWindow) {
  SetWindow(1, 1, 80, 24);
  TextAttribute = 0x1F;
  WriteAtPosition(3, 25, "bar");
  EXPECT_EQ(RowText(25), "  bar");
  EXPECT_EQ(CellAttr(3, 25), 0x1F);
  EXPECT_EQ(CursorRow(), 1);
}

}  // namespace
