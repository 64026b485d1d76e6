#include "app/terminal_report.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "app/report_lines.h"
#include "app/terminal_questions.h"
#include "app/test_screens.h"
#include "door/io/output.h"
#include "door/records.h"

namespace {

constexpr std::string_view kTitle = "|15[|105|15] |11Automatic Terminal Report";
// Each line: what was asked in the first kLabelWidth columns, the answer in
// words after it, wrapped onto lines of their own below it when long, and
// the answer as it came at the end; nothing reaches the last column, so no
// terminal wraps a line of its own accord.
constexpr std::size_t kLabelWidth = 27;
constexpr std::size_t kLineWidth = 79;

class LineWriter {
 public:
  // Writes `text` as one piece (cut into pieces only where it is wider than
  // a line), on a new line below when it does not fit after `gap` blanks.
  void Piece(std::string_view text, std::size_t gap) {
    while (!text.empty()) {
      if (column_ > kLabelWidth && column_ + gap + text.size() > kLineWidth) {
        DoorNewLine();
        DoorWrite(std::string(kLabelWidth, ' '));
        column_ = kLabelWidth;
      } else if (column_ > kLabelWidth) {
        DoorWrite(std::string(gap, ' '));
        column_ += gap;
      }
      const std::string_view part = text.substr(0, kLineWidth - column_);
      DoorWrite(part);
      column_ += part.size();
      text.remove_prefix(part.size());
    }
  }
  // The labels are the report's own, each narrower than kLabelWidth.
  void Label(std::string_view label) {
    label = label.substr(0, kLabelWidth - 1);
    DoorWrite(label);
    DoorWrite(std::string(kLabelWidth - label.size(), ' '));
    column_ = kLabelWidth;
  }

 private:
  std::size_t column_ = 0;
};

void WriteReportLine(const ReportLine& line) {
  LineWriter out;
  DoorWritePipe("|11");
  out.Label(line.label);
  DoorWritePipe("|15");
  std::string_view words = line.words;
  while (!words.empty()) {
    const std::size_t blank = words.find(' ');
    out.Piece(words.substr(0, blank), 1);
    words.remove_prefix(blank == std::string_view::npos ? words.size() : blank + 1);
  }
  if (!line.raw.empty()) {
    DoorWritePipe("|08");
    out.Piece(line.raw, 2);
  }
  DoorNewLine();
}

void WriteTitle() {
  DoorWritePipeLn(kTitle);
  DoorNewLine();
}

}  // namespace

void TerminalReport() {
  DoorClearScreen();
  WriteTitle();
  if (!DoorSession.LocalMode) DoorWritePipeLn("|07Asking your terminal|08...");
  const TerminalFindings findings = AskTerminalQuestions();
  if (!findings.local) {
    // The questions moved the caller's cursor and wrote on the screen.
    DoorClearScreen();
    WriteTitle();
    AddCallSummary(ReportSummary(findings));
  }
  for (const ReportLine& line : ReportLines(findings)) WriteReportLine(line);
  DoorNewLine();
  TestPause();
}
