#include "app/terminal_questions.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "comm/dispatch.h"
#include "comm/line_kind.h"
#include "door/io/input.h"
#include "door/io/output.h"
#include "door/records.h"
#include "platform/clock.h"
#include "platform/wait.h"

namespace {

namespace at = question_place;

// Bytes read from the line between two looks at the clock, so that a flood
// cannot hold a question past its time.
constexpr int kBytesPerLook = 256;
// A question is asked only while at least this much of the report's time
// is left: an answer that could not come in time would come after the
// report instead.
constexpr int kLeastQuestionMs = kQuestionMs / 2;
// At the end, at most this much that is still waiting is dropped (a
// receive queue's worth); a flood goes on to the pause, whose key it ends.
constexpr int kMostDropped = 65536;

std::int64_t Now() { return platform::MonotonicMs(); }

// Reads the line until `take` (given every byte that arrives) or `done`
// says so, or until `end`.  The wait is for the line alone: a key the
// sysop types stays for the pause after the report.
template <typename Take, typename Done>
void ReadLineUntil(std::int64_t end, Take take, Done done) {
  for (;;) {
    platform::ResetInputWake();
    for (int n = 0; n < kBytesPerLook && CommCharAvailable(); ++n) {
      if (take(static_cast<std::uint8_t>(CommGetChar()))) return;
    }
    if (ConnectionLost()) CarrierDropExit();
    if (done()) return;
    const std::int64_t left = end - Now();
    if (left <= 0) return;
    if (!CommCharAvailable()) platform::WaitForWake(static_cast<int>(left));
  }
}

class Questions {
 public:
  Questions() : reportEnd_(Now() + kReportMs) {}

  // Whether another question may still be asked.
  bool TimeLeft() const { return reportEnd_ - Now() >= kLeastQuestionMs; }
  std::int64_t QuestionEnd() const { return std::min(Now() + kQuestionMs, reportEnd_); }

  // Writes `question` to the caller and waits for its answer.
  Answer Ask(std::string_view question, AnswerForm form) const {
    if (!TimeLeft()) return {};
    SendRemote(question);
    AnswerScanner scanner(form);
    ReadLineUntil(
        QuestionEnd(), [&scanner](std::uint8_t b) { return scanner.Feed(b); },
        [] { return false; });
    return scanner.Result();
  }

 private:
  std::int64_t reportEnd_;
};

bool Settled(TerminalTold::Answer a) { return a != TerminalTold::Answer::Waiting; }

// The client's own telnet answers: its terminal's names and its window.
void AskTelnetClient(const Questions& q, TerminalFindings& f) {
  if (!q.TimeLeft()) {
    f.telnet = ActiveCommType == kTelnetLine;
    return;
  }
  f.telnet = CommAskClientTerminal();
  if (!f.telnet) return;
  ReadLineUntil(
      q.QuestionEnd(), [](std::uint8_t) { return false; },
      [] {
        const TerminalTold told = CommClientTerminalTold();
        return Settled(told.terminalType) && Settled(told.windowSize);
      });
  f.told = CommClientTerminalTold();
  CommEndClientQuestions();
}

// What is still waiting on the line, dropped.
void DropWaiting() {
  for (int n = 0; n < kMostDropped && CommCharAvailable(); ++n) CommGetChar();
}

std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

TerminalFindings AskTerminalQuestions() {
  TerminalFindings f;
  f.local = DoorSession.LocalMode;
  if (f.local) return f;
  const Questions q;
  constexpr std::string_view kPositionReport = "\x1b[6n";
  f.status = q.Ask(kPositionReport, AnswerForm::CursorPosition);
  if (ReadCursorPosition(f.status)) {
    // The screen size: the cursor as far as it goes, saved and put back
    // both ways (DEC's ESC 7 / ESC 8, ANSI.SYS's ESC [ s / ESC [ u).
    f.size = q.Ask("\x1b"
                   "7\x1b[s\x1b[999;999H\x1b[6n",
                   AnswerForm::CursorPosition);
    SendRemote("\x1b[u\x1b"
               "8");
    if (const std::optional<CursorPosition> size = ReadCursorPosition(f.size)) {
      f.wrapColumn = std::min(size->column, at::kMaxColumns);
    }
    f.clearHome =
        q.Ask(CursorTo(at::kClearRow, at::kClearColumn) + "\x1b[2J" + std::string(kPositionReport),
              AnswerForm::CursorPosition);
    f.wrap = q.Ask(CursorTo(at::kWrapRow, f.wrapColumn) + "*" + std::string(kPositionReport),
                   AnswerForm::CursorPosition);
    // U+00E9, then U+2592 (the shaded block of BBS art).  On an 8-bit
    // terminal that takes 0x96 and 0x92 as controls, 0x96 starts a
    // protected area that no clear erases: it comes last, and EPA (ESC W)
    // ends it before anything else is written.
    f.charset = q.Ask(CursorTo(at::kCharsetRow, at::kCharsetColumn) + "\xc3\xa9\xe2\x96\x92" +
                          std::string(kPositionReport),
                      AnswerForm::CursorPosition);
    SendRemote("\x1bW" + CursorTo(at::kCharsetRow, at::kCharsetColumn) + "\x1b[K");
  }
  f.primary = q.Ask("\x1b[c", AnswerForm::DeviceAttributes);
  f.secondary = q.Ask("\x1b[>c", AnswerForm::DeviceAttributes);
  f.name = q.Ask("\x1b[>0q", AnswerForm::DeviceString);
  AskTelnetClient(q, f);
  DropWaiting();
  return f;
}
