// Fuzz target for the terminal report's answer rules: whatever arrives
// after a question, the answer picked out of it is of the question's form,
// whole and within its cap, and picked out again the same from its own
// bytes; the report's lines and summary made of it (and of a telnet
// client's names) hold only printable characters and are bounded.
//
// Input: byte 0 picks the question's form (its value modulo 3) and, with
// its top bit, where the names the telnet client gave end; the rest is
// what the line brings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/report_lines.h"
#include "app/terminal_answers.h"
#include "fuzz/fuzz_check.h"

namespace {

constexpr std::uint8_t kEsc = 0x1B;

Answer Scan(AnswerForm form, std::string_view bytes, std::size_t* fed) {
  AnswerScanner scanner(form);
  *fed = 0;
  for (const char c : bytes) {
    ++*fed;
    if (scanner.Feed(static_cast<std::uint8_t>(c))) {
      // Once whole, the answer stays as it is, whatever follows.
      Check(scanner.Feed('x'));
      break;
    }
  }
  return scanner.Result();
}

bool Printable(std::string_view text) {
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 65536) return 0;
  const auto form = static_cast<AnswerForm>(data[0] % 3);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t fed = 0;
  const Answer a = Scan(form, bytes, &fed);
  switch (a.outcome) {
    case Answer::Outcome::Given: {
      Check(a.raw.size() >= 3 && a.raw.size() <= ControlSequence::kMaxBytes);
      Check(static_cast<std::uint8_t>(a.raw[0]) == kEsc);
      // The answer ends where the scan stopped, with its final byte.
      Check(bytes.substr(0, fed).ends_with(a.raw));
      const ControlSequence::Kind kind = a.sequence.SequenceKind();
      if (form == AnswerForm::DeviceString) {
        Check(kind == ControlSequence::Kind::Dcs && a.raw.ends_with("\x1b\\"));
      } else {
        Check(kind == ControlSequence::Kind::Csi && a.sequence.Intermediates().empty());
        Check(a.raw.back() == (form == AnswerForm::CursorPosition ? 'R' : 'c'));
      }
      std::size_t again = 0;
      const Answer b = Scan(form, a.raw, &again);
      Check(b.outcome == Answer::Outcome::Given && b.raw == a.raw && again == a.raw.size());
      break;
    }
    case Answer::Outcome::TooLong:
      Check(a.raw.size() >= 2 && a.raw.size() <= ControlSequence::kMaxBytes);
      Check(static_cast<std::uint8_t>(a.raw[0]) == kEsc);
      Check(a.raw[1] == (form == AnswerForm::DeviceString ? 'P' : '['));
      break;
    case Answer::Outcome::Silent: Check(a.raw.empty() && fed == bytes.size()); break;
    case Answer::Outcome::NotAsked: Check(false); break;
  }
  if (const std::optional<NumberList> n = ReadNumbers(a.sequence.Parameters())) {
    Check(n->count >= 1 && n->count <= kMaxNumbers);
    for (std::size_t i = 0; i < n->count; ++i)
      Check(n->values[i] >= 0 && n->values[i] <= kMaxNumber);
  }

  // The answer in every place of the report, and the input's start as the
  // client's names.
  TerminalFindings f;
  f.status = f.size = f.clearHome = f.wrap = f.charset = f.primary = f.secondary = f.name = a;
  f.wrapColumn = 1 + data[0];
  f.telnet = (data[0] & 0x80) != 0;
  f.told.terminalType = TerminalTold::Answer::Told;
  f.told.windowSize = TerminalTold::Answer::Told;
  for (std::size_t at = 0; at < bytes.size() && f.told.nameCount < TerminalTold::kMaxNames;
       at += TerminalTold::kMaxNameLength) {
    f.told.names[f.told.nameCount++] = std::string(bytes.substr(at, TerminalTold::kMaxNameLength));
  }
  for (const ReportLine& line : ReportLines(f)) {
    Check(Printable(line.label) && Printable(line.words) && Printable(line.raw));
    // Each byte of an answer or a name is shown in at most four characters.
    Check(line.raw.size() <= 4 * ControlSequence::kMaxBytes + 3);
    Check(line.words.size() <=
          4 * TerminalTold::kMaxNames * (TerminalTold::kMaxNameLength + 2) + 600);
  }
  const std::string summary = ReportSummary(f);
  Check(Printable(summary) && summary.size() <= 1000);
  return 0;
}
