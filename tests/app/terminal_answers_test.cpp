// The terminal report's answer rules as tables: the bytes that arrive after
// a question in, the answer picked out of them (or none) and its numbers.
#include "app/terminal_answers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;
using Outcome = Answer::Outcome;

const std::string kEsc = "\x1b";

// Feeds `bytes` as they arrive; `answerEnds` is how many were taken when
// the scanner said the answer was whole (0: it never did).
Answer Scan(AnswerForm form, const std::string& bytes, std::size_t* answerEnds = nullptr) {
  AnswerScanner scanner(form);
  if (answerEnds != nullptr) *answerEnds = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (scanner.Feed(static_cast<std::uint8_t>(bytes[i])) && answerEnds != nullptr &&
        *answerEnds == 0) {
      *answerEnds = i + 1;
    }
  }
  return scanner.Result();
}

TEST(AnswerScanner, PicksTheAnswerOutOfWhatArrives) {
  struct Case {
    const char* name;
    AnswerForm form;
    std::string bytes;
    Outcome outcome;
    std::string raw;  // the answer's bytes (the start of a too long one)
  };
  const std::string tooLong = kEsc + "[" + std::string(20000, '1') + "R";
  const Case cases[] = {
      {"a position report", AnswerForm::CursorPosition, kEsc + "[24;80R", Outcome::Given,
       kEsc + "[24;80R"},
      {"keys before it are dropped", AnswerForm::CursorPosition,
       "ab" + kEsc + "[A" + kEsc + "[1;1R", Outcome::Given, kEsc + "[1;1R"},
      {"NULs around it", AnswerForm::CursorPosition, "\0\0"s + kEsc + "[2;3R\0"s, Outcome::Given,
       kEsc + "[2;3R"},
      {"an ESC restarts it", AnswerForm::CursorPosition, kEsc + "[12" + kEsc + "[3;4R",
       Outcome::Given, kEsc + "[3;4R"},
      {"a device attributes answer is not a position", AnswerForm::CursorPosition, kEsc + "[?1;2c",
       Outcome::Silent, ""},
      {"nothing", AnswerForm::CursorPosition, "", Outcome::Silent, ""},
      {"only keys", AnswerForm::DeviceAttributes, "hello\r", Outcome::Silent, ""},
      {"primary attributes", AnswerForm::DeviceAttributes, kEsc + "[?64;1;2;6;22c", Outcome::Given,
       kEsc + "[?64;1;2;6;22c"},
      {"secondary attributes after a position report", AnswerForm::DeviceAttributes,
       kEsc + "[5;10R" + kEsc + "[>41;379;0c", Outcome::Given, kEsc + "[>41;379;0c"},
      {"a name", AnswerForm::DeviceString, kEsc + "P>|XTerm(379)" + kEsc + "\\", Outcome::Given,
       kEsc + "P>|XTerm(379)" + kEsc + "\\"},
      {"a name after other answers", AnswerForm::DeviceString,
       kEsc + "[?6c" + kEsc + "P>|tmux 3.3a" + kEsc + "\\", Outcome::Given,
       kEsc + "P>|tmux 3.3a" + kEsc + "\\"},
      {"a name cut short by a new sequence", AnswerForm::DeviceString, kEsc + "P>|ab" + kEsc + "[A",
       Outcome::Silent, ""},
      {"10 KB of parameters", AnswerForm::CursorPosition, tooLong, Outcome::TooLong,
       tooLong.substr(0, ControlSequence::kMaxBytes)},
      {"a too long one, then the answer", AnswerForm::CursorPosition, tooLong + kEsc + "[9;9R",
       Outcome::Given, kEsc + "[9;9R"},
      {"an endless device string", AnswerForm::DeviceString,
       kEsc + "P>|" + std::string(100000, 'x'), Outcome::TooLong,
       kEsc + "P>|" + std::string(ControlSequence::kMaxBytes - 4, 'x')},
      {"a too long sequence of another form", AnswerForm::DeviceString, tooLong, Outcome::Silent,
       ""},
  };
  for (const Case& c : cases) {
    const Answer a = Scan(c.form, c.bytes);
    EXPECT_EQ(a.outcome, c.outcome) << c.name;
    EXPECT_EQ(a.raw, c.raw) << c.name;
  }
}

// The answer ends the scan at its last byte: what follows is the next
// question's.
TEST(AnswerScanner, StopsAtTheAnswersLastByte) {
  std::size_t ends = 0;
  const Answer a = Scan(AnswerForm::CursorPosition, kEsc + "[1;1R" + kEsc + "[2;2R", &ends);
  EXPECT_EQ(ends, 6u);
  EXPECT_EQ(a.raw, kEsc + "[1;1R");
}

TEST(AnswerNumbers, ReadNumbers) {
  struct Case {
    std::string parameters;
    bool valid;
    char marker;
    std::vector<int> values;
  };
  const Case cases[] = {
      {"24;80", true, 0, {24, 80}},
      {"?62;1;2;6", true, '?', {62, 1, 2, 6}},
      {">41;379;0", true, '>', {41, 379, 0}},
      {"=67;84;101;114;109;1;316", true, '=', {67, 84, 101, 114, 109, 1, 316}},
      {"", true, 0, {0}},
      {";5", true, 0, {0, 5}},
      {"99999", true, 0, {99999}},
      {"100000", false, 0, {}},
      {"1:2", false, 0, {}},
      {"1?", false, 0, {}},
      {std::string(15, '1') + "", false, 0, {}},
      {"1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16",
       true,
       0,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {"1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17", false, 0, {}},
  };
  for (const Case& c : cases) {
    const std::optional<NumberList> n = ReadNumbers(c.parameters);
    ASSERT_EQ(n.has_value(), c.valid) << c.parameters;
    if (!n) continue;
    EXPECT_EQ(n->marker, c.marker) << c.parameters;
    EXPECT_EQ(std::vector<int>(n->values.begin(), n->values.begin() + static_cast<long>(n->count)),
              c.values)
        << c.parameters;
  }
}

TEST(AnswerNumbers, CursorPosition) {
  struct Case {
    std::string bytes;
    bool valid;
    int row;
    int column;
  };
  const Case cases[] = {
      {kEsc + "[25;80R", true, 25, 80}, {kEsc + "[1;1R", true, 1, 1},
      {kEsc + "[0;1R", false, 0, 0},    {kEsc + "[5R", false, 0, 0},
      {kEsc + "[1;2;3R", false, 0, 0},  {kEsc + "[?1;2R", false, 0, 0},
      {kEsc + "[1 ;2R", false, 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<CursorPosition> p =
        ReadCursorPosition(Scan(AnswerForm::CursorPosition, c.bytes));
    ASSERT_EQ(p.has_value(), c.valid) << ShowBytes(c.bytes);
    if (!p) continue;
    EXPECT_EQ(p->row, c.row);
    EXPECT_EQ(p->column, c.column);
  }
  EXPECT_FALSE(ReadCursorPosition(Answer{}));
}

TEST(AnswerNumbers, ShowBytes) {
  EXPECT_EQ(ShowBytes(kEsc + "[?1;2c"), "^[[?1;2c");
  EXPECT_EQ(ShowBytes(kEsc + "P>|tmux 3.3a" + kEsc + "\\"), "^[P>|tmux 3.3a^[\\");
  EXPECT_EQ(ShowBytes("\0\r\x7f|10"s), "^@^M^?|10");
  EXPECT_EQ(ShowBytes("\xe2\x96\x92\xff"), "\\xe2\\x96\\x92\\xff");
}

}  // namespace
