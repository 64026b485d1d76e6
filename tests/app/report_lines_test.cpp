// The terminal report's lines and call-log summary for what real terminals
// answer, one table row a line: what was asked, the words, the answer as
// it came.
#include "app/report_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kEsc = "\x1b";

Answer Given(AnswerForm form, const std::string& bytes) {
  AnswerScanner scanner(form);
  for (char c : bytes) scanner.Feed(static_cast<std::uint8_t>(c));
  return scanner.Result();
}
Answer Position(const std::string& rowColumn) {
  return Given(AnswerForm::CursorPosition, kEsc + "[" + rowColumn + "R");
}
Answer Attributes(const std::string& parameters) {
  return Given(AnswerForm::DeviceAttributes, kEsc + "[" + parameters + "c");
}
Answer Name(const std::string& text) {
  return Given(AnswerForm::DeviceString, kEsc + "P>|" + text + kEsc + "\\");
}
Answer Silent() {
  Answer a;
  a.outcome = Answer::Outcome::Silent;
  return a;
}

void ExpectLines(const TerminalFindings& f, const std::vector<ReportLine>& want,
                 const char* terminal) {
  const std::vector<ReportLine> got = ReportLines(f);
  ASSERT_EQ(got.size(), want.size()) << terminal;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].label, want[i].label) << terminal << " line " << i;
    EXPECT_EQ(got[i].words, want[i].words) << terminal << " line " << i;
    EXPECT_EQ(got[i].raw, want[i].raw) << terminal << " line " << i;
  }
}

// tmux, reached by inetutils telnet: a VT terminal that speaks UTF-8, and
// a client that names it and tells its window.
TEST(ReportLines, TmuxThroughATelnetClient) {
  TerminalFindings f;
  f.status = Position("4;1");
  f.size = Position("25;80");
  f.clearHome = Position("5;10");
  f.wrap = Position("2;81");
  f.charset = Position("1;3");
  f.primary = Attributes("?1;2");
  f.secondary = Attributes(">84;0;0");
  f.name = Name("tmux 3.3a");
  f.telnet = true;
  f.told.terminalType = TerminalTold::Answer::Told;
  f.told.names[0] = "TMUX-256COLOR";
  f.told.nameCount = 1;
  f.told.windowSize = TerminalTold::Answer::Told;
  f.told.columns = 80;
  f.told.rows = 25;
  ExpectLines(f,
              {
                  {"Answers status requests", "yes (ANSI)", "^[[4;1R"},
                  {"Screen size", "80 columns, 25 rows", "^[[25;80R"},
                  {"Clear screen homes cursor", "no, as VT100 (ECMA-48)", "^[[5;10R"},
                  {"Wraps at column 80", "at the next character (VT pending wrap)", "^[[2;81R"},
                  {"Character set", "UTF-8 (U+00E9 and U+2592 one column each)", "^[[1;3R"},
                  {"Device attributes", "VT100 with advanced video", "^[[?1;2c"},
                  {"Secondary attributes", "tmux", "^[[>84;0;0c"},
                  {"Terminal name", "tmux 3.3a", "^[P>|tmux 3.3a^[\\"},
                  {"Telnet terminal type", "TMUX-256COLOR", ""},
                  {"Telnet window size", "80 columns, 25 rows", ""},
              },
              "tmux");
  EXPECT_EQ(ReportSummary(f),
            "report: ansi yes, 80x25, clear keeps, pending wrap, utf-8, vt100, tmux 3.3a, "
            "ttype TMUX-256COLOR, naws 80x25");
}

// xterm on a wide screen: its VT420 features in words, its version.
TEST(ReportLines, Xterm) {
  TerminalFindings f;
  f.status = Position("1;1");
  f.size = Position("50;132");
  f.wrapColumn = 132;
  f.clearHome = Position("5;10");
  f.wrap = Position("2;132");
  f.charset = Position("1;4");
  f.primary = Attributes("?64;1;2;6;9;15;16;17;18;21;22;28");
  f.secondary = Attributes(">41;379;0");
  f.name = Name("XTerm(379)");
  const std::vector<ReportLine> lines = ReportLines(f);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[1].words, "132 columns, 50 rows");
  EXPECT_EQ(lines[3].label, "Wraps at column 132");
  EXPECT_EQ(lines[3].words, "at the next character (VT pending wrap)");
  EXPECT_EQ(lines[5].words,
            "VT420: 132 columns, printer, selective erase, national character sets, technical "
            "characters, locator, terminal state reports, windowing, horizontal scrolling, "
            "ANSI colour, rectangular editing");
  EXPECT_EQ(lines[6].words, "VT420, version 379");
  EXPECT_EQ(lines[4].words, "8-bit, Latin-1 (0x96 and 0x92 are controls)");
  EXPECT_EQ(lines[7].words, "XTerm(379)");
  EXPECT_EQ(lines[8].label, "Telnet options");
  EXPECT_EQ(lines[8].words, "not asked: the line is not telnet");
  EXPECT_EQ(ReportSummary(f),
            "report: ansi yes, 132x50, clear keeps, pending wrap, latin-1, vt420, XTerm(379)");
}

// SyncTERM: an ANSI-BBS terminal in CP437, on a board's standard I/O line.
TEST(ReportLines, SyncTerm) {
  TerminalFindings f;
  f.status = Position("1;1");
  f.size = Position("25;80");
  f.clearHome = Position("1;1");
  f.wrap = Position("3;1");
  f.charset = Position("1;6");
  f.primary = Attributes("=67;84;101;114;109;1;316");
  f.secondary = Silent();
  f.name = Silent();
  ExpectLines(
      f,
      {
          {"Answers status requests", "yes (ANSI)", "^[[1;1R"},
          {"Screen size", "80 columns, 25 rows", "^[[25;80R"},
          {"Clear screen homes cursor", "yes, as ANSI-BBS (ANSI.SYS)", "^[[1;1R"},
          {"Wraps at column 80", "at once (as BBS art expects)", "^[[3;1R"},
          {"Character set", "8-bit, CP437 or Windows-1252", "^[[1;6R"},
          {"Device attributes", "CTerm (SyncTERM), version 1.316", "^[[=67;84;101;114;109;1;316c"},
          {"Secondary attributes", "no answer", ""},
          {"Terminal name", "no answer", ""},
          {"Telnet options", "not asked: the line is not telnet", ""},
      },
      "SyncTERM");
  EXPECT_EQ(ReportSummary(f), "report: ansi yes, 80x25, clear homes, wraps, 8-bit, cterm");
}

// A terminal that answers nothing on a telnet line whose client refuses
// both options; and one whose answers come in forms nobody knows.
TEST(ReportLines, SilentRefusingAndUnknown) {
  TerminalFindings f;
  f.status = Silent();
  f.primary = Silent();
  f.secondary = Silent();
  f.name = Silent();
  f.telnet = true;
  f.told.terminalType = TerminalTold::Answer::Refused;
  f.told.windowSize = TerminalTold::Answer::Waiting;
  ExpectLines(f,
              {
                  {"Answers status requests", "no (no answer)", ""},
                  {"Screen size", "not asked: no cursor position report", ""},
                  {"Clear screen homes cursor", "not asked: no cursor position report", ""},
                  {"Wraps at column 80", "not asked: no cursor position report", ""},
                  {"Character set", "not asked: no cursor position report", ""},
                  {"Device attributes", "no answer", ""},
                  {"Secondary attributes", "no answer", ""},
                  {"Terminal name", "no answer", ""},
                  {"Telnet terminal type", "refused", ""},
                  {"Telnet window size", "not told", ""},
              },
              "silent");
  EXPECT_EQ(ReportSummary(f), "report: ansi no");

  TerminalFindings odd;
  odd.status = Position("1;1");
  odd.size = Position("1;2;3");
  odd.clearHome = Position("7;7");
  odd.wrap = Given(AnswerForm::CursorPosition,
                   kEsc + "[" + std::string(ControlSequence::kMaxBytes, '9') + "R");
  odd.primary = Attributes("?99;77");
  odd.secondary = Attributes("?6");
  odd.name = Given(AnswerForm::DeviceString, kEsc + "P1$r0m" + kEsc + "\\");
  odd.telnet = true;
  odd.told.terminalType = TerminalTold::Answer::Waiting;
  odd.told.names[0] = "A\x1b";
  odd.told.nameCount = 1;
  odd.told.windowSize = TerminalTold::Answer::NotAsked;
  const std::vector<ReportLine> lines = ReportLines(odd);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[1].words, "an answer not understood");
  EXPECT_EQ(lines[1].raw, "^[[1;2;3R");
  EXPECT_EQ(lines[2].words, "no: the cursor went to row 7, column 7");
  EXPECT_EQ(lines[3].words, "an answer too long to be one");
  EXPECT_EQ(lines[3].raw, "^[[" + std::string(ControlSequence::kMaxBytes - 2, '9') + "...");
  EXPECT_EQ(lines[4].words, "not asked: the report's time was up");
  EXPECT_EQ(lines[5].words, "class 99: feature 77");
  EXPECT_EQ(lines[6].words, "its primary attributes again: no secondary ones");
  EXPECT_EQ(lines[7].words, "an answer not understood");
  EXPECT_EQ(lines[7].raw, "^[P1$r0m^[\\");
  EXPECT_EQ(lines[8].words, "A^[ (no more told)");
  EXPECT_EQ(lines[9].words, "not asked: the report's time was up");
}

TEST(ReportLines, LocalMode) {
  TerminalFindings f;
  f.local = true;
  ExpectLines(f, {{"Local mode", "there is no caller's terminal to ask", ""}}, "local");
  EXPECT_EQ(ReportSummary(f), "report: local mode");
}

}  // namespace
