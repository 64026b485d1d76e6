#include "app/report_lines.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace {

using Outcome = Answer::Outcome;
using Told = TerminalTold::Answer;

constexpr std::string_view kNoCursorReport = "not asked: no cursor position report";
constexpr std::string_view kTimeUp = "not asked: the report's time was up";
constexpr std::string_view kNotUnderstood = "an answer not understood";

std::string Number(int n) { return std::to_string(n); }

std::string Size(int columns, int rows) {
  return Number(columns) + " columns, " + Number(rows) + " rows";
}

// The answer as it came, for the line's last part.
std::string RawOf(const Answer& a) {
  if (a.outcome == Outcome::TooLong) return ShowBytes(a.raw) + "...";
  return a.outcome == Outcome::Given ? ShowBytes(a.raw) : std::string();
}

// The words every question shares for an answer that never came or could
// not be read; nothing for an answer to put in words.
std::optional<std::string> CommonWords(const Answer& a, std::string_view notAsked) {
  switch (a.outcome) {
    case Outcome::NotAsked: return std::string(notAsked);
    case Outcome::Silent: return std::string("no answer");
    case Outcome::TooLong: return std::string("an answer too long to be one");
    case Outcome::Given: break;
  }
  return std::nullopt;
}

// A question answered with a cursor position: `words` says what the
// position means.
template <typename Words>
ReportLine PositionLine(std::string label, const Answer& a, std::string_view notAsked,
                        Words words) {
  ReportLine line{std::move(label), "", RawOf(a)};
  if (std::optional<std::string> common = CommonWords(a, notAsked)) {
    line.words = *common;
  } else if (const std::optional<CursorPosition> at = ReadCursorPosition(a)) {
    line.words = words(*at);
  } else {
    line.words = std::string(kNotUnderstood);
  }
  return line;
}

std::string CursorWentTo(const CursorPosition& at) {
  return "the cursor went to row " + Number(at.row) + ", column " + Number(at.column);
}

// Primary device attributes: what each number after the class stands for.
struct Feature {
  int number;
  const char* words;
};
constexpr Feature kFeatures[] = {
    {1, "132 columns"},
    {2, "printer"},
    {3, "ReGIS graphics"},
    {4, "sixel graphics"},
    {6, "selective erase"},
    {7, "soft fonts"},
    {8, "user-defined keys"},
    {9, "national character sets"},
    {15, "technical characters"},
    {16, "locator"},
    {17, "terminal state reports"},
    {18, "windowing"},
    {21, "horizontal scrolling"},
    {22, "ANSI colour"},
    {23, "Greek"},
    {24, "Turkish"},
    {28, "rectangular editing"},
    {29, "text locator"},
    {42, "ISO Latin-2"},
    {44, "PC Term"},
    {45, "soft key map"},
    {46, "ASCII emulation"},
};

// The terminal a class number of the primary attributes names.
const char* PrimaryClass(int number) {
  switch (number) {
    case 1: return "VT100";
    case 4: return "VT132";
    case 6: return "VT102";
    case 7: return "VT131";
    case 12: return "VT125";
    case 62: return "VT220";
    case 63: return "VT320";
    case 64: return "VT420";
    case 65: return "VT500";
    default: return nullptr;
  }
}

// CTerm, SyncTERM's terminal, answers "=67;84;101;114;109;major;minor":
// its name in character codes, then its version.
std::optional<std::string> CtermWords(const NumberList& n) {
  constexpr int kName[] = {'C', 'T', 'e', 'r', 'm'};
  if (n.count < 5) return std::nullopt;
  for (std::size_t i = 0; i < 5; ++i) {
    if (n.values[i] != kName[i]) return std::nullopt;
  }
  std::string words = "CTerm (SyncTERM)";
  if (n.count >= 7) words += ", version " + Number(n.values[5]) + "." + Number(n.values[6]);
  return words;
}

// Primary attributes in words: "VT220: 132 columns, printer, ...".
std::optional<std::string> PrimaryWords(const ControlSequence& seq, std::string* className) {
  if (seq.Final() != 'c' || !seq.WellFormed()) return std::nullopt;
  const std::optional<NumberList> n = ReadNumbers(seq.Parameters());
  if (!n) return std::nullopt;
  if (n->marker == '=') {
    std::optional<std::string> cterm = CtermWords(*n);
    if (cterm && className != nullptr) *className = "cterm";
    return cterm;
  }
  if (n->marker != '?' || n->count == 0) return std::nullopt;
  const char* cls = PrimaryClass(n->values[0]);
  std::string words = cls != nullptr ? cls : "class " + Number(n->values[0]);
  if (className != nullptr) *className = words;
  if (n->values[0] == 1) {
    // A VT100's one number after the class is a sum of its options.
    const int options = n->count > 1 ? n->values[1] : 0;
    if ((options & 2) != 0) words += " with advanced video";
    if ((options & 4) != 0)
      words += ((options & 2) != 0 ? " and" : " with") + std::string(" graphics");
    return words;
  }
  for (std::size_t i = 1; i < n->count; ++i) {
    words += i == 1 ? ": " : ", ";
    const char* feature = nullptr;
    for (const Feature& f : kFeatures) {
      if (f.number == n->values[i]) feature = f.words;
    }
    words += feature != nullptr ? feature : "feature " + Number(n->values[i]);
  }
  return words;
}

// The terminal the first number of the secondary attributes names: DEC's
// own, or an emulator that puts a letter of its own there.
const char* SecondaryKind(int number) {
  switch (number) {
    case 0: return "VT100";
    case 1: return "VT220";
    case 2: return "VT240";
    case 18: return "VT330";
    case 19: return "VT340";
    case 24: return "VT320";
    case 28: return "DECterm";
    case 32: return "VT382";
    case 41: return "VT420";
    case 61: return "VT510";
    case 64: return "VT520";
    case 65: return "VT525";
    case 'M': return "mintty";
    case 'S': return "GNU screen";
    case 'T': return "tmux";
    case 'U': return "rxvt-unicode";
    default: return nullptr;
  }
}

std::optional<std::string> SecondaryWords(const ControlSequence& seq) {
  if (seq.Final() != 'c' || !seq.WellFormed()) return std::nullopt;
  const std::optional<NumberList> n = ReadNumbers(seq.Parameters());
  if (!n || n->count == 0) return std::nullopt;
  // A terminal that knows only the primary question answers that one.
  if (n->marker == '?') return std::string("its primary attributes again: no secondary ones");
  if (n->marker != '>') return std::nullopt;
  const char* kind = SecondaryKind(n->values[0]);
  std::string words = kind != nullptr ? kind : "terminal kind " + Number(n->values[0]);
  if (n->count > 1 && n->values[1] != 0) words += ", version " + Number(n->values[1]);
  return words;
}

// The terminal's name: DCS > | name ST.
std::optional<std::string> NameWords(const ControlSequence& seq) {
  if (seq.SequenceKind() != ControlSequence::Kind::Dcs || seq.Final() != '|' ||
      seq.Parameters() != ">" || !seq.Intermediates().empty()) {
    return std::nullopt;
  }
  if (seq.Data().empty()) return std::string("an empty name");
  return ShowBytes(seq.Data());
}

template <typename Words>
ReportLine SequenceLine(std::string label, const Answer& a, Words words) {
  ReportLine line{std::move(label), "", RawOf(a)};
  if (std::optional<std::string> common = CommonWords(a, kTimeUp)) {
    line.words = *common;
  } else if (std::optional<std::string> w = words(a.sequence)) {
    line.words = *w;
  } else {
    line.words = std::string(kNotUnderstood);
  }
  return line;
}

std::string Names(const TerminalTold& told) {
  std::string words;
  for (std::size_t i = 0; i < told.nameCount; ++i) {
    if (i > 0) words += ", ";
    words += ShowBytes(told.names[i]);
  }
  return words;
}

ReportLine TerminalTypeLine(const TerminalTold& told) {
  ReportLine line{"Telnet terminal type", "", ""};
  switch (told.terminalType) {
    case Told::NotAsked: line.words = std::string(kTimeUp); break;
    case Told::Refused: line.words = "refused"; break;
    case Told::Waiting:
      line.words = told.nameCount == 0 ? "not told" : Names(told) + " (no more told)";
      break;
    case Told::Told: line.words = Names(told); break;
  }
  return line;
}

ReportLine WindowSizeLine(const TerminalTold& told) {
  ReportLine line{"Telnet window size", "", ""};
  switch (told.windowSize) {
    case Told::NotAsked: line.words = std::string(kTimeUp); break;
    case Told::Refused: line.words = "refused"; break;
    case Told::Waiting: line.words = "not told"; break;
    case Told::Told: line.words = Size(told.columns, told.rows); break;
  }
  return line;
}

// How far the character-set question's characters moved the cursor; -1
// when it left their row.
int CharsetColumns(const CursorPosition& p) {
  namespace at = question_place;
  return p.row == at::kCharsetRow ? p.column - at::kCharsetColumn : -1;
}

// Whether the report asked the questions that need a cursor position
// report: the first question's answer, read as one.
bool PositionsAsked(const TerminalFindings& f) { return ReadCursorPosition(f.status).has_value(); }

}  // namespace

std::vector<ReportLine> ReportLines(const TerminalFindings& f) {
  namespace at = question_place;
  if (f.local) return {{"Local mode", "there is no caller's terminal to ask", ""}};
  std::vector<ReportLine> lines;
  {
    ReportLine line{"Answers status requests", "", RawOf(f.status)};
    if (f.status.outcome == Outcome::Silent) {
      line.words = "no (no answer)";
    } else if (std::optional<std::string> common = CommonWords(f.status, kTimeUp)) {
      line.words = *common;
    } else {
      line.words = PositionsAsked(f) ? "yes (ANSI)" : std::string(kNotUnderstood);
    }
    lines.push_back(line);
  }
  const std::string_view skipped = PositionsAsked(f) ? kTimeUp : kNoCursorReport;
  lines.push_back(PositionLine("Screen size", f.size, skipped,
                               [](const CursorPosition& p) { return Size(p.column, p.row); }));
  lines.push_back(
      PositionLine("Clear screen homes cursor", f.clearHome, skipped, [](const CursorPosition& p) {
        if (p.row == 1 && p.column == 1) return std::string("yes, as ANSI-BBS (ANSI.SYS)");
        if (p.row == at::kClearRow && p.column == at::kClearColumn) {
          return std::string("no, as VT100 (ECMA-48)");
        }
        return "no: " + CursorWentTo(p);
      }));
  const int last = f.wrapColumn;
  lines.push_back(PositionLine(
      "Wraps at column " + Number(last), f.wrap, skipped, [last](const CursorPosition& p) {
        if (p.row == at::kWrapRow + 1 && p.column == 1) {
          return std::string("at once (as BBS art expects)");
        }
        if (p.row == at::kWrapRow && (p.column == last || p.column == last + 1)) {
          return std::string("at the next character (VT pending wrap)");
        }
        return CursorWentTo(p);
      }));
  lines.push_back(PositionLine("Character set", f.charset, skipped, [](const CursorPosition& p) {
    switch (CharsetColumns(p)) {
      case at::kUtf8Columns: return std::string("UTF-8 (U+00E9 and U+2592 one column each)");
      case at::kEveryByteColumns: return std::string("8-bit, CP437 or Windows-1252");
      case at::kLatin1Columns: return std::string("8-bit, Latin-1 (0x96 and 0x92 are controls)");
      default: return CursorWentTo(p) + " after U+00E9 U+2592";
    }
  }));
  lines.push_back(SequenceLine("Device attributes", f.primary, [](const ControlSequence& seq) {
    return PrimaryWords(seq, nullptr);
  }));
  lines.push_back(SequenceLine("Secondary attributes", f.secondary, SecondaryWords));
  lines.push_back(SequenceLine("Terminal name", f.name, NameWords));
  if (f.telnet) {
    lines.push_back(TerminalTypeLine(f.told));
    lines.push_back(WindowSizeLine(f.told));
  } else {
    lines.push_back({"Telnet options", "not asked: the line is not telnet", ""});
  }
  return lines;
}

std::string ReportSummary(const TerminalFindings& f) {
  namespace at = question_place;
  if (f.local) return "report: local mode";
  std::string s = "report: ansi ";
  s += PositionsAsked(f) ? "yes" : "no";
  auto add = [&s](const std::string& item) { s += ", " + item; };
  if (const std::optional<CursorPosition> p = ReadCursorPosition(f.size)) {
    add(Number(p->column) + "x" + Number(p->row));
  }
  if (const std::optional<CursorPosition> p = ReadCursorPosition(f.clearHome)) {
    add(p->row == 1 && p->column == 1 ? "clear homes" : "clear keeps");
  }
  if (const std::optional<CursorPosition> p = ReadCursorPosition(f.wrap)) {
    add(p->row == at::kWrapRow + 1 && p->column == 1 ? "wraps" : "pending wrap");
  }
  if (const std::optional<CursorPosition> p = ReadCursorPosition(f.charset)) {
    switch (CharsetColumns(*p)) {
      case at::kUtf8Columns: add("utf-8"); break;
      case at::kEveryByteColumns: add("8-bit"); break;
      case at::kLatin1Columns: add("latin-1"); break;
      default: add("charset ?"); break;
    }
  }
  std::string cls;
  if (f.primary.outcome == Outcome::Given && PrimaryWords(f.primary.sequence, &cls)) {
    for (char& c : cls) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    add(cls);
  }
  if (f.name.outcome == Outcome::Given) {
    if (std::optional<std::string> name = NameWords(f.name.sequence)) add(*name);
  }
  if (f.telnet && f.told.nameCount > 0) add("ttype " + ShowBytes(f.told.names[0]));
  if (f.telnet && f.told.windowSize == Told::Told) {
    add("naws " + Number(f.told.columns) + "x" + Number(f.told.rows));
  }
  return s;
}
