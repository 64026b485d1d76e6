// The local ANSI emulator as a table: bytes in, cursor, attribute and
// screen rows out.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "screen/ansi/emulator.h"
#include "screen/console/window.h"
#include "screen/console/write.h"
#include "support/console_picture.h"

using namespace std::string_literals;

namespace {

// Escape sequences by name.
const std::string kEsc = "\x1b";
const std::string kCsi = "\x1b[";
const std::string kClearScreen = kCsi + "2J";
const std::string kClearDown = kCsi + "J";
const std::string kClearUp = kCsi + "1J";
const std::string kClearLine = kCsi + "K";
const std::string kClearLineStart = kCsi + "1K";
const std::string kHome = kCsi + "H";
const std::string kSave = kCsi + "s";
const std::string kRestore = kCsi + "u";
const std::string kReset = kCsi + "0m";
const std::string kResetShort = kCsi + "m";

std::string Goto(int row, int column) {
  return kCsi + std::to_string(row) + ";" + std::to_string(column) + "H";
}

void Feed(const std::string& bytes) {
  for (char c : bytes) AnsiPutChar(c);
}

struct EmulatorCase {
  const char* name;
  std::string before;  // sets the scene
  std::string input;   // the bytes under test
  int column;          // cursor afterwards, window-relative
  int row;
  int attribute;                                  // TextAttribute afterwards
  std::vector<std::pair<int, std::string>> rows;  // screen rows afterwards
};

// Names the case in the test's listing.
void PrintTo(const EmulatorCase& c, std::ostream* os) { *os << c.name; }

class AnsiEmulatorTable : public ::testing::TestWithParam<EmulatorCase> {
 protected:
  void SetUp() override { ResetScreenForTest(); }
};

TEST_P(AnsiEmulatorTable, RendersOnTheConsole) {
  const EmulatorCase& c = GetParam();
  Feed(c.before);
  Feed(c.input);
  EXPECT_EQ(CursorColumn(), c.column);
  EXPECT_EQ(CursorRow(), c.row);
  EXPECT_EQ(static_cast<int>(TextAttribute), c.attribute);
  for (const auto& [row, text] : c.rows) EXPECT_EQ(RowText(row), text) << "row " << row;
  EXPECT_EQ(ConsoleEmulator().State(), EmulatorState::Normal);
  EXPECT_TRUE(ConsoleEmulator().SequenceParams().empty());
}

const std::string kTwoRows = "Hello\r\n" + Goto(10, 5) + "xyz";

const EmulatorCase kCases[] = {
    // Clearing: every ED clears the whole window and homes; every EL clears
    // from the cursor to the end of the line.
    {"ClearScreen", kTwoRows, kClearScreen, 1, 1, 7, {{1, ""}, {10, ""}}},
    {"ClearDown", kTwoRows, kClearDown, 1, 1, 7, {{1, ""}, {10, ""}}},
    {"ClearUp", kTwoRows, kClearUp, 1, 1, 7, {{1, ""}, {10, ""}}},
    {"ClearLine", "ABCDEFGH" + Goto(1, 4), kClearLine, 4, 1, 7, {{1, "ABC"}}},
    {"ClearLineStartIsClearToEnd", "ABCDEFGH" + Goto(1, 4), kClearLineStart, 4, 1, 7, {{1, "ABC"}}},
    {"FormFeedClears", kTwoRows, "\f", 1, 1, 7, {{1, ""}, {10, ""}}},

    // Cursor position: row first, missing or 0 is 1, clamped to 80 x 25.
    {"PositionRowThenColumn", "", Goto(5, 10), 10, 5, 7, {}},
    {"PositionWithF", "", kCsi + "5;10f", 10, 5, 7, {}},
    {"HomeWithoutParameters", Goto(10, 5), kHome, 1, 1, 7, {}},
    {"HomeWithZeros", Goto(10, 5), kCsi + "0;0H", 1, 1, 7, {}},
    {"EmptyRowIsOne", "", kCsi + ";5H", 5, 1, 7, {}},
    {"PositionClampedToCorner", "", kCsi + "99;99H", 80, 25, 7, {}},

    // Relative moves, 0 or none counts as 1, clamped to the screen.
    {"UpOne", Goto(5, 7), kCsi + "A", 7, 4, 7, {}},
    {"UpZeroIsOne", Goto(5, 7), kCsi + "0A", 7, 4, 7, {}},
    {"UpStopsAtTop", Goto(5, 7), kCsi + "10A", 7, 1, 7, {}},
    {"DownOne", Goto(20, 7), kCsi + "B", 7, 21, 7, {}},
    {"DownStopsAtBottom", Goto(20, 7), kCsi + "10B", 7, 25, 7, {}},
    {"ForwardStopsAtColumn80", Goto(1, 78), kCsi + "5C", 80, 1, 7, {}},
    {"BackStopsAtColumn1", Goto(1, 3), kCsi + "5D", 1, 1, 7, {}},

    // Huge values saturate before any arithmetic: no wrap into small numbers.
    {"HugePosition", "", kCsi + "99999999;99999999H", 80, 25, 7, {}},
    {"HugeUp", Goto(20, 7), kCsi + "99999999A", 7, 1, 7, {}},
    {"UpPast16Bits", Goto(20, 7), kCsi + "65537A", 7, 1, 7, {}},
    {"ForwardPast32Bits", Goto(3, 10), kCsi + "4294967297C", 80, 3, 7, {}},
    {"BackPast16Bits", Goto(3, 70), kCsi + "65537D", 1, 3, 7, {}},
    {"RenditionPast16BitsIgnored", "", kCsi + "65566m", 1, 1, 7, {}},
    {"RenditionPast32BitsIgnored", "", kCsi + "4294967326m", 1, 1, 7, {}},

    // Save and restore.
    {"RestoreSaved", Goto(5, 10) + kSave + Goto(20, 30), kRestore, 10, 5, 7, {}},
    {"RestoreBeforeAnySave", Goto(5, 10), kRestore, 10, 5, 7, {}},

    // TAB stops at 8, 16, ... 80.
    {"TabFromColumn1", "", "\t", 8, 1, 7, {{1, ""}}},
    {"TabFromColumn8", Goto(1, 8), "\t", 16, 1, 7, {}},
    {"TabFromColumn79", Goto(1, 79), "\t", 80, 1, 7, {}},
    {"TabFromColumn80Stays", Goto(1, 80), "\t", 80, 1, 7, {}},
    {"TabThenText", "", "\tX", 9, 1, 7, {{1, "       X"}}},

    // Graphic rendition, applied in order.
    {"YellowOnBlue", "", kCsi + "0;1;33;44m", 1, 1, 0x1E, {}},
    {"LightRed", "", kCsi + "1;31m", 1, 1, 0x0C, {}},
    {"ColourThenBold", "", kCsi + "32;1m", 1, 1, 0x0A, {}},
    {"ReverseGreyOnBlue", kCsi + "44m", kCsi + "7m", 1, 1, 0x71, {}},
    {"ReverseDropsBrightKeepsBlink", kCsi + "1;5;44m", kCsi + "7m", 1, 1, 0xF1, {}},
    {"BrownBackground", "", kCsi + "43m", 1, 1, 0x67, {}},
    {"GreyBackground", "", kCsi + "47m", 1, 1, 0x77, {}},
    {"Blink", "", kCsi + "5m", 1, 1, 0x87, {}},
    {"ShortReset", kCsi + "1;33;44m", kResetShort, 1, 1, 7, {}},
    {"Reset", kCsi + "1;5;33;44m", kReset, 1, 1, 7, {}},
    {"EmptyParameterIsReset", "", kCsi + "1;;5m", 1, 1, 0x87, {}},
    {"UnknownRenditionsIgnored", "", kCsi + "38;5;196m", 1, 1, 0x87, {}},
    {"ForegroundKeepsBrightAndBackground", kCsi + "1;44m", kCsi + "32m", 1, 1, 0x1A, {}},
    {"TextTakesAttribute", "", kCsi + "1;31mX", 2, 1, 0x0C, {{1, "X"}}},

    // Sequences we do not know are swallowed up to where they stop matching;
    // that character is dropped and the rest is text.
    {"PrivateModeShowsRest", "", kCsi + "?25l", 4, 1, 7, {{1, "25l"}}},
    {"CharsetShowsFinal", "", kEsc + "(B", 2, 1, 7, {{1, "B"}}},
    {"EscInsideSequence", "", kCsi + kCsi + "31m", 5, 1, 7, {{1, "[31m"}}},
    {"EscEscDropsBoth", "", kEsc + kEsc + "OK", 3, 1, 7, {{1, "OK"}}},
    {"GarbageThenSentinel", "", kCsi + "1;2;3 q" + kEsc + "Z" + "OK", 4, 1, 7, {{1, "qOK"}}},

    // Controls and odd bytes.
    {"NulAndDelAreCharacters", "", "A\0B\x7f"s, 5, 1, 7, {{1, "A\0B\x7f"s}}},
    {"CrLf", "", "ab\r\ncd", 3, 2, 7, {{1, "ab"}, {2, "cd"}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AnsiEmulatorTable, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

class AnsiEmulator : public ::testing::Test {
 protected:
  void SetUp() override { ResetScreenForTest(); }
};

// While the status bar holds row 25 the window is rows 1-24, and a target on
// row 25 lies outside it: the cursor does not move at all.
struct WindowCase {
  const char* name;
  std::string before;
  std::string input;
  int column;
  int row;
};

// Names the case in the test's listing.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class AnsiWindowTable : public ::testing::TestWithParam<WindowCase> {
 protected:
  void SetUp() override {
    ResetScreenForTest();
    SetWindow(1, 1, 80, 24);
  }
};

TEST_P(AnsiWindowTable, MovesStayInsideTheWindow) {
  const WindowCase& c = GetParam();
  Feed(c.before);
  Feed(c.input);
  EXPECT_EQ(CursorColumn(), c.column);
  EXPECT_EQ(CursorRow(), c.row);
}

const WindowCase kWindowCases[] = {
    {"Row25Ignored", Goto(5, 10), Goto(25, 1), 10, 5},
    {"DownClampedTo25Ignored", Goto(20, 10), kCsi + "10B", 10, 20},
    {"CornerClampIgnored", Goto(5, 10), kCsi + "99;99H", 10, 5},
    {"LastRowOfWindow", Goto(5, 10), Goto(24, 80), 80, 24},
    {"DownInside", Goto(20, 10), kCsi + "4B", 10, 24},
};

INSTANTIATE_TEST_SUITE_P(Cases, AnsiWindowTable, ::testing::ValuesIn(kWindowCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(AnsiEmulator, ClearUsesCurrentAttribute) {
  Feed(kCsi + "44m" + kClearScreen);
  EXPECT_EQ(CellAttr(1, 1), 0x17);
  EXPECT_EQ(CellAttr(80, 25), 0x17);
}

TEST_F(AnsiEmulator, ClearKeepsRowsOutsideTheWindow) {
  Feed(Goto(25, 1) + "Status");
  SetWindow(1, 1, 80, 24);
  Feed("Text" + kClearScreen);
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(RowText(25), "Status");
}

TEST_F(AnsiEmulator, CornerWriteDoesNotScroll) {
  Feed("Top" + Goto(25, 79) + "YX");
  EXPECT_EQ(RowText(1), "Top");
  EXPECT_EQ(CellChar(79, 25), 'Y');
  EXPECT_EQ(CellChar(80, 25), 'X');
  EXPECT_EQ(CursorColumn(), 81);
  EXPECT_EQ(CursorRow(), 25);
  // The window is the screen again after the one write.
  EXPECT_EQ(WindowLimit.column, 79);
  EXPECT_EQ(WindowLimit.row, 24);
}

TEST_F(AnsiEmulator, CornerWriteTakesAttribute) {
  Feed(Goto(25, 80) + kCsi + "1;33;44mX");
  EXPECT_EQ(CellChar(80, 25), 'X');
  EXPECT_EQ(CellAttr(80, 25), 0x1E);
}

TEST_F(AnsiEmulator, TextAfterCornerWriteGoesOnAtNextRow) {
  Feed("Top" + Goto(25, 80) + "XY");
  // Only now does the picture scroll: the corner character moves up a row.
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(CellChar(80, 24), 'X');
  EXPECT_EQ(RowText(25), "Y");
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 25);
}

TEST_F(AnsiEmulator, MovesFromBeyondTheEdgeAreIgnoredButPositionWorks) {
  Feed(Goto(25, 80) + "X" + kCsi + "A" + "\t");
  EXPECT_EQ(CursorColumn(), 81);
  EXPECT_EQ(CursorRow(), 25);
  Feed(Goto(3, 4));
  EXPECT_EQ(CursorColumn(), 4);
  EXPECT_EQ(CursorRow(), 3);
}

TEST_F(AnsiEmulator, SequenceSplitAcrossCallsContinues) {
  Feed(kCsi + "1;3");
  EXPECT_EQ(ConsoleEmulator().State(), EmulatorState::InSequence);
  EXPECT_EQ(ConsoleEmulator().SequenceParams(), "1;3");
  Feed("3mX");
  EXPECT_EQ(CellChar(1, 1), 'X');
  EXPECT_EQ(CellAttr(1, 1), 0x0E);
}

TEST_F(AnsiEmulator, ParameterTextIsCappedAt255) {
  Feed(kCsi + std::string(300, '1'));
  EXPECT_EQ(ConsoleEmulator().SequenceParams().size(), 255u);
  // One value of 255 digits saturates: row 25, column 1.
  Feed("HOK");
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_EQ(RowText(25), "OK");
}

TEST_F(AnsiEmulator, ManyParametersStayBounded) {
  std::string many;
  for (int i = 0; i < 200; ++i) many += "1;";
  Feed(kCsi + many);
  EXPECT_EQ(ConsoleEmulator().SequenceParams().size(), 255u);
  Feed("31mX");
  // Only what fitted counts; the "31" was cut off, so bold stays on grey.
  EXPECT_EQ(CellAttr(1, 1), 0x0F);
}

struct ParamCase {
  std::string params;
  std::vector<int> values;  // NextParam results, in order, until empty
  int afterEmpty;           // one more call on the empty text
};

void PrintTo(const ParamCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.params); }

class NextParamTable : public ::testing::TestWithParam<ParamCase> {};

TEST_P(NextParamTable, TakesParametersInOrder) {
  const ParamCase& c = GetParam();
  ResetScreenForTest();
  Feed(kCsi + c.params);
  ::AnsiEmulator& emulator = ConsoleEmulator();
  ASSERT_EQ(emulator.SequenceParams(), c.params);
  std::vector<int> got;
  while (!emulator.SequenceParams().empty() && got.size() < 300)
    got.push_back(emulator.NextParam());
  EXPECT_EQ(got, c.values);
  EXPECT_EQ(emulator.NextParam(), c.afterEmpty);
}

INSTANTIATE_TEST_SUITE_P(Cases, NextParamTable,
                         ::testing::Values(ParamCase{"12", {12}, 0},
                                           ParamCase{"1;2;3", {1, 2, 3}, 0},
                                           ParamCase{";5", {0, 5}, 0},
                                           ParamCase{"1;;5", {1, 0, 5}, 0}, ParamCase{"7;", {7}, 0},
                                           ParamCase{";", {0}, 0}, ParamCase{"0032", {32}, 0},
                                           ParamCase{"32767;32768;99999999", {9999, 9999, 9999}, 0},
                                           ParamCase{"9998;9999;10000", {9998, 9999, 9999}, 0}));

TEST(AnsiReset, ResetSequenceReturnsToText) {
  ResetScreenForTest();
  Feed(kCsi + "12;3");
  ConsoleEmulator().ResetSequence();
  EXPECT_EQ(ConsoleEmulator().State(), EmulatorState::Normal);
  EXPECT_TRUE(ConsoleEmulator().SequenceParams().empty());
  Feed("m");
  EXPECT_EQ(RowText(1), "m");
}

TEST(AnsiReset, ConsoleResetStartsTheEmulatorOver) {
  ResetScreenForTest();
  Feed(Goto(5, 7) + kSave + kCsi + "1;2");
  ASSERT_EQ(ConsoleEmulator().SavedColumn(), 7);
  ConsoleResetModel();
  EXPECT_EQ(ConsoleEmulator().State(), EmulatorState::Normal);
  EXPECT_TRUE(ConsoleEmulator().SequenceParams().empty());
  EXPECT_EQ(ConsoleEmulator().SavedColumn(), 0);
  EXPECT_EQ(ConsoleEmulator().SavedRow(), 0);
  // Nothing saved: a restore leaves the cursor where it is.
  Feed("ab" + kRestore + "c");
  EXPECT_EQ(RowText(1), "abc");
}

}  // namespace
