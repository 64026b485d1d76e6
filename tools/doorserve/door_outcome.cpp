#include "tools/doorserve/door_outcome.h"

#include <cstddef>

namespace {

// A small reader over one line: each step takes a piece from the front and
// says whether it was there.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : rest_(text) {}

  bool Literal(std::string_view text) {
    if (rest_.substr(0, text.size()) != text) return false;
    rest_.remove_prefix(text.size());
    return true;
  }
  // Exactly `count` digits, or 1 to 9 of them when `count` is 0.
  bool Digits(std::size_t count, int* value = nullptr) {
    const std::size_t most = count != 0 ? count : 10;
    std::size_t n = 0;
    long long v = 0;
    while (n < rest_.size() && n < most && rest_[n] >= '0' && rest_[n] <= '9') {
      v = v * 10 + (rest_[n] - '0');
      ++n;
    }
    if (n == 0 || (count != 0 && n != count) || (count == 0 && n > 9)) return false;
    if (value != nullptr) *value = static_cast<int>(v);
    rest_.remove_prefix(n);
    return true;
  }
  // Up to the next blank (not empty).
  bool Word(std::string* word) {
    const std::size_t end = rest_.find(' ');
    if (end == 0 || end == std::string_view::npos) return false;
    word->assign(rest_.substr(0, end));
    rest_.remove_prefix(end);
    return true;
  }
  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
};

// `<minutes> min exit <code>: <outcome>`, the part after the caller's name.
bool ParseTail(std::string_view tail, DoorCallLine& out) {
  Cursor c(tail);
  if (!c.Digits(0, &out.minutes) || !c.Literal(" min exit ") || !c.Digits(0, &out.exitCode) ||
      !c.Literal(": ") || c.Rest().empty()) {
    return false;
  }
  const std::string_view rest = c.Rest();
  const std::size_t summary = rest.find("; ");
  if (summary == 0) return false;
  out.outcome.assign(rest.substr(0, summary));
  out.summary.assign(summary == std::string_view::npos ? std::string_view() : rest.substr(summary));
  return true;
}

}  // namespace

bool ParseDoorCallLine(std::string_view line, DoorCallLine& out) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  Cursor c(line);
  const std::string_view whole = line;
  if (!c.Digits(4) || !c.Literal("-") || !c.Digits(2) || !c.Literal("-") || !c.Digits(2)) {
    return false;
  }
  out.date.assign(whole.substr(0, 10));
  if (!c.Literal(" ") || !c.Digits(2) || !c.Literal(":") || !c.Digits(2) || !c.Literal(":") ||
      !c.Digits(2)) {
    return false;
  }
  out.time.assign(whole.substr(11, 8));
  if (!c.Literal(" node ") || !c.Digits(0, &out.node) || !c.Literal(" ") || !c.Word(&out.kind) ||
      !c.Literal(" \"")) {
    return false;
  }
  // The name ends at the last quote that a valid tail follows.
  const std::string_view rest = c.Rest();
  for (std::size_t quote = rest.rfind("\" "); quote != std::string_view::npos;
       quote = quote == 0 ? std::string_view::npos : rest.rfind("\" ", quote - 1)) {
    if (ParseTail(rest.substr(quote + 2), out)) {
      out.caller.assign(rest.substr(0, quote));
      return true;
    }
  }
  return false;
}

std::string DoorOutcome(std::string_view logText, int exitCode) {
  if (logText.empty() || logText.back() != '\n') return {};
  logText.remove_suffix(1);
  const std::size_t start = logText.rfind('\n');
  const std::string_view last =
      start == std::string_view::npos ? logText : logText.substr(start + 1);
  DoorCallLine line;
  if (!ParseDoorCallLine(last, line) || line.exitCode != exitCode) return {};
  return line.outcome;
}
