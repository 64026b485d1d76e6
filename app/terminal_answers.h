#pragma once
// A terminal's answers to the terminal report's questions: the one answer a
// question waits for, picked out of whatever the line brings meanwhile (a
// key the caller typed, an answer to something else), and its numbers
// read.  Nothing here touches the line: bytes go in, an answer comes out,
// so the rules can be tried and fuzzed on their own.
//
// Every part is bounded: an answer is at most ControlSequence::kMaxBytes
// bytes (a longer one is "too long", its start kept), a list of numbers at
// most kMaxNumbers long, a number at most kMaxNumber.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/io/control_sequence.h"

// The form of the answer a question waits for.
enum class AnswerForm : std::uint8_t {
  CursorPosition,    // ESC [ ... R: the cursor position report
  DeviceAttributes,  // ESC [ ... c: primary or secondary device attributes
  DeviceString,      // ESC P ... ESC \: a text, such as the terminal's name
};

// How one question came out.
struct Answer {
  enum class Outcome : std::uint8_t {
    NotAsked,  // the question was skipped
    Silent,    // nothing of its form came within its time
    Given,     // an answer of its form: `sequence` and `raw`
    TooLong,   // only a sequence of its form too long to be an answer: `raw` is its start
  };
  Outcome outcome = Outcome::NotAsked;
  ControlSequence sequence;  // Given: the answer's parts
  std::string raw;           // Given, TooLong: the bytes as they came
};

// Picks the answer of one form out of the bytes that arrive after its
// question.  Every other byte is dropped: plain bytes, and whole sequences
// of other forms.
class AnswerScanner {
 public:
  explicit AnswerScanner(AnswerForm form) : form_(form) {}

  // Feeds the next byte; true once the answer is whole (the bytes after it
  // are the next question's).
  bool Feed(std::uint8_t byte);
  // Given once the answer came; TooLong when only an overlong sequence of
  // its form did; Silent otherwise.
  Answer Result() const;

 private:
  bool OfForm(const ControlSequence& seq) const;
  // Whether the unfinished sequence in `raw_` began as this form's do.
  bool BeganAsForm() const;

  AnswerForm form_;
  ControlSequence seq_;
  std::string raw_;  // the bytes of the sequence being read, its ESC first
  bool answered_ = false;
  std::string overlong_;  // the start of the first overlong sequence of this form
};

// Numbers of a parameter list.
constexpr std::size_t kMaxNumbers = 16;
constexpr int kMaxNumber = 99999;

struct NumberList {
  char marker = 0;  // a private marker before the numbers ("?", ">", "="), or 0
  std::array<int, kMaxNumbers> values{};
  std::size_t count = 0;
};

// The numbers of `parameters` ("?62;1;2", ">41;379;0", "24;80"): an
// optional marker, then decimal numbers separated by ";", an empty one
// being 0.  Nothing when anything else is in it, a number is larger than
// kMaxNumber or there are more than kMaxNumbers.
std::optional<NumberList> ReadNumbers(std::string_view parameters);

struct CursorPosition {
  int row = 0;
  int column = 0;
};
// The position a cursor position report gives (ESC [ row ; column R, both
// at least 1); nothing for an answer in any other form.
std::optional<CursorPosition> ReadCursorPosition(const Answer& answer);

// `bytes` as text that is safe to show on any terminal: printable ASCII
// stays, ESC is "^[" and the other controls are "^" and a letter, DEL
// "^?", and a byte above 127 is "\x" and two hex digits.
std::string ShowBytes(std::string_view bytes);
