#include "app/terminal_answers.h"

namespace {

constexpr std::uint8_t kEsc = 0x1B;

using Stage = ControlSequence::Stage;
using Step = ControlSequence::Step;

}  // namespace

bool AnswerScanner::Feed(std::uint8_t byte) {
  if (answered_) return true;
  const Step step = seq_.Feed(byte);
  if (step == Step::Ordinary) {  // no part of a sequence: dropped with what led to it
    raw_.clear();
    return false;
  }
  // The raw bytes follow the recogniser: an ESC that starts a sequence
  // afresh drops what came before it.
  if (step == Step::Pending && seq_.CurrentStage() == Stage::Escape) {
    raw_.assign(1, static_cast<char>(kEsc));
  } else if (step == Step::Pending && seq_.CurrentStage() == Stage::Introducer) {
    raw_.assign(1, static_cast<char>(kEsc));
    raw_.push_back(static_cast<char>(byte));
  } else {
    raw_.push_back(static_cast<char>(byte));
  }
  switch (step) {
    case Step::Pending: return false;
    case Step::Complete:
      if (OfForm(seq_)) {
        answered_ = true;
        return true;
      }
      break;  // another sequence: a key, or an answer to something else
    case Step::Overlong:
      if (overlong_.empty() && BeganAsForm()) overlong_ = raw_;
      break;
    case Step::Ordinary: break;
  }
  raw_.clear();
  return false;
}

Answer AnswerScanner::Result() const {
  Answer a;
  if (answered_) {
    a.outcome = Answer::Outcome::Given;
    a.sequence = seq_;
    a.raw = raw_;
  } else if (!overlong_.empty()) {
    a.outcome = Answer::Outcome::TooLong;
    a.raw = overlong_;
  } else {
    a.outcome = Answer::Outcome::Silent;
  }
  return a;
}

bool AnswerScanner::OfForm(const ControlSequence& seq) const {
  switch (form_) {
    case AnswerForm::CursorPosition:
      return seq.SequenceKind() == ControlSequence::Kind::Csi && seq.Final() == 'R' &&
             seq.Intermediates().empty();
    case AnswerForm::DeviceAttributes:
      return seq.SequenceKind() == ControlSequence::Kind::Csi && seq.Final() == 'c' &&
             seq.Intermediates().empty();
    case AnswerForm::DeviceString: return seq.SequenceKind() == ControlSequence::Kind::Dcs;
  }
  return false;
}

bool AnswerScanner::BeganAsForm() const {
  if (raw_.size() < 2) return false;
  return raw_[1] == (form_ == AnswerForm::DeviceString ? 'P' : '[');
}

std::optional<NumberList> ReadNumbers(std::string_view parameters) {
  NumberList list;
  if (!parameters.empty() && parameters.front() >= '<' && parameters.front() <= '?') {
    list.marker = parameters.front();
    parameters.remove_prefix(1);
  }
  int value = 0;
  for (std::size_t i = 0;; ++i) {
    if (i == parameters.size() || parameters[i] == ';') {
      if (list.count == kMaxNumbers) return std::nullopt;
      list.values[list.count++] = value;
      value = 0;
      if (i == parameters.size()) return list;
      continue;
    }
    const char c = parameters[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > kMaxNumber) return std::nullopt;
  }
}

std::optional<CursorPosition> ReadCursorPosition(const Answer& answer) {
  if (answer.outcome != Answer::Outcome::Given) return std::nullopt;
  const ControlSequence& seq = answer.sequence;
  if (seq.SequenceKind() != ControlSequence::Kind::Csi || seq.Final() != 'R' || !seq.WellFormed() ||
      !seq.Intermediates().empty()) {
    return std::nullopt;
  }
  const std::optional<NumberList> numbers = ReadNumbers(seq.Parameters());
  if (!numbers || numbers->marker != 0 || numbers->count != 2) return std::nullopt;
  if (numbers->values[0] < 1 || numbers->values[1] < 1) return std::nullopt;
  return CursorPosition{numbers->values[0], numbers->values[1]};
}

std::string ShowBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (b >= 0x20 && b < 0x7F) {
      shown.push_back(ch);
    } else if (b < 0x20) {
      shown.push_back('^');
      shown.push_back(static_cast<char>(b + 0x40));  // ESC is ^[
    } else if (b == 0x7F) {
      shown += "^?";
    } else {
      shown += "\\x";
      shown.push_back(kHex[b >> 4]);
      shown.push_back(kHex[b & 0xF]);
    }
  }
  return shown;
}
