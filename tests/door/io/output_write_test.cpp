// Door output: what reaches the caller's line and what the local console
// shows for the same write.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "door/io/output.h"
#include "door/records.h"
#include "screen/console/window.h"
#include "screen/console/write.h"
#include "support/console_picture.h"
#include "support/recording_comm.h"

using namespace std::string_literals;

namespace {

const std::string kCsi = "\x1b[";

class DoorOutput : public ::testing::Test {
 protected:
  void SetUp() override { ResetScreenForTest(); }
  void TearDown() override { DoorSession.LocalMode = false; }
  RecordingComm line;
};

TEST_F(DoorOutput, WriteGoesToLineAndScreen) {
  DoorWrite(kCsi + "1;33mHi");
  EXPECT_EQ(line.Sent(), kCsi + "1;33mHi");
  EXPECT_EQ(RowText(1), "Hi");
  EXPECT_EQ(CellAttr(1, 1), 0x0E);
}

TEST_F(DoorOutput, WriteSendsNulToBothSides) {
  DoorWrite("A\0B"s);
  EXPECT_EQ(line.Sent(), "A\0B"s);
  EXPECT_EQ(RowText(1), "A\0B"s);
}

TEST_F(DoorOutput, SendRemoteDropsNulAndSkipsTheScreen) {
  SendRemote("A\0B\0"s);
  EXPECT_EQ(line.Sent(), "AB");
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(DoorOutput, SendRemoteIgnoresLocalMode) {
  DoorSession.LocalMode = true;
  SendRemote("x");
  EXPECT_EQ(line.Sent(), "x");
}

struct LineCase {
  std::size_t length;
  std::string ending;  // what follows the text on the line
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.length << " characters"; }

class DoorWriteLnTable : public DoorOutput, public ::testing::WithParamInterface<LineCase> {};

TEST_P(DoorWriteLnTable, JoinsTextAndLineEndWithin255) {
  const LineCase& c = GetParam();
  const std::string text(c.length, 'x');
  DoorWriteLn(text);
  const std::string kept = text.substr(0, std::min<std::size_t>(c.length, 255));
  EXPECT_EQ(line.Sent(), kept + c.ending);
}

INSTANTIATE_TEST_SUITE_P(Lengths, DoorWriteLnTable,
                         ::testing::Values(LineCase{0, "\r\n"}, LineCase{10, "\r\n"},
                                           LineCase{253, "\r\n"}, LineCase{254, "\r"},
                                           LineCase{255, ""}, LineCase{300, ""}));

TEST_F(DoorOutput, WriteLnMovesToNextRow) {
  DoorWriteLn("one");
  DoorWriteLn("two");
  EXPECT_EQ(line.Sent(), "one\r\ntwo\r\n");
  EXPECT_EQ(RowText(1), "one");
  EXPECT_EQ(RowText(2), "two");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 3);
}

TEST_F(DoorOutput, NewLine) {
  DoorWrite("ab");
  DoorNewLine();
  EXPECT_EQ(line.Sent(), "ab\r\n");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 2);
}

struct PipeWriteCase {
  const char* name;
  std::string text;
  std::string sent;
  std::string shown;  // row 1
};

// Names the case in the test's listing.
void PrintTo(const PipeWriteCase& c, std::ostream* os) { *os << c.name; }

class DoorWritePipeTable : public DoorOutput,
                           public ::testing::WithParamInterface<PipeWriteCase> {};

TEST_P(DoorWritePipeTable, CodesChangeColourAndAreNotWritten) {
  const PipeWriteCase& c = GetParam();
  DoorWritePipe(c.text);
  EXPECT_EQ(line.Sent(), c.sent);
  EXPECT_EQ(RowText(1), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoorWritePipeTable,
    ::testing::Values(PipeWriteCase{"TwoCodes", "|14Hi|07!", kCsi + "1;33mHi" + kCsi + "0;37m!",
                                    "Hi!"},
                      PipeWriteCase{"ShortCodeAtEnd", "a|9", "a|9", "a|9"},
                      PipeWriteCase{"BarAtEnd", "50|", "50|", "50|"},
                      PipeWriteCase{"CodeInForceWritesNothing", "|07", "", ""},
                      PipeWriteCase{"DoubleBar", "||07x", "|x", "|x"},
                      PipeWriteCase{"NotACode", "|1Ax", "|1Ax", "|1Ax"},
                      PipeWriteCase{"Background", "|17 |B0.", kCsi + "44m " + kCsi + "40m.", " ."},
                      PipeWriteCase{"BackToBack", "|15|12!", kCsi + "1;37m" + kCsi + "31m!", "!"},
                      PipeWriteCase{"PlainText", "plain text", "plain text", "plain text"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(DoorOutput, PipeColourFallsBetweenCharacters) {
  DoorWritePipe("|14Hi|07!");
  EXPECT_EQ(CellAttr(1, 1), 0x0E);
  EXPECT_EQ(CellAttr(2, 1), 0x0E);
  EXPECT_EQ(CellAttr(3, 1), 0x07);
  EXPECT_EQ(TextAttribute, 0x07);
}

TEST_F(DoorOutput, PipeLnJoinsLineEnd) {
  DoorWritePipeLn("|14Hi");
  EXPECT_EQ(line.Sent(), kCsi + "1;33mHi\r\n");
  EXPECT_EQ(CursorRow(), 2);
}

TEST_F(DoorOutput, PipeLnOf255CharactersHasNoLineEnd) {
  DoorWritePipeLn(std::string(255, 'y'));
  EXPECT_EQ(line.Sent(), std::string(255, 'y'));
}

TEST_F(DoorOutput, ClearScreenSendsClearAndHome) {
  DoorWrite("junk");
  line.ClearSent();
  DoorClearScreen();
  EXPECT_EQ(line.Sent(), kCsi + "2J" + kCsi + "H");
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(DoorOutput, ClearScreenKeepsStatusRow) {
  PutTextAt(0, 24, "status");
  SetWindow(1, 1, 80, 24);
  DoorWrite("text");
  DoorClearScreen();
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(RowText(25), "status");
}

TEST_F(DoorOutput, BeepGoesToBothSidesAndShowsNothing) {
  DoorBeep();
  EXPECT_EQ(line.Sent(), "\a");
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(DoorOutput, LocalModeWritesOnlyTheScreen) {
  DoorSession.LocalMode = true;
  DoorWrite("local");
  DoorWriteLn("!");
  DoorWritePipe("|14Hi");
  DoorClearScreen();
  DoorWritePipe("|12x");
  DoorBeep();
  EXPECT_EQ(line.Sent(), "");
  EXPECT_EQ(RowText(1), "x");
  EXPECT_EQ(CellAttr(1, 1), 0x0C);
}

TEST_F(DoorOutput, LargeWriteReachesTheLineWhole) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += static_cast<char>(i % 256);
  DoorWrite(text);
  EXPECT_EQ(line.Sent(), text);
}

}  // namespace
