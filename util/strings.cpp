// Number and text conversion for the readers, the status bar and the limits.
#include "util/strings.h"

#include <cstdint>
#include <limits>

namespace {

// Texts are at most this long; results that would grow longer are cut.
constexpr std::size_t kMaxText = 255;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string NumberToText(std::int32_t number) {
  // Widened first: the magnitude of INT32_MIN does not fit in 32 bits.
  std::int64_t value = number;
  bool negative = value < 0;
  if (negative) value = -value;
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::string text;
  if (negative) text += '-';
  while (n > 0) text += digits[--n];
  return text;
}

namespace {

// The grammar TextToNumber reads: the digits' place in `text` and their
// base, or false for a text that is no number.
bool NumberDigits(std::string_view text, std::size_t* first, int* base, bool* negative) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  *negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    *negative = text[i] == '-';
    ++i;
  }
  *base = 10;
  if (i < text.size() && text[i] == '$') {
    *base = 16;
    ++i;
  }
  if (i == text.size()) return false;  // nothing, a sign or "$" without digits
  for (std::size_t k = i; k < text.size(); ++k) {
    const int digit = HexValue(text[k]);
    if (digit < 0 || digit >= *base) return false;
  }
  *first = i;
  return true;
}

}  // namespace

bool IsNumberText(std::string_view text) {
  std::size_t first = 0;
  int base = 10;
  bool negative = false;
  return NumberDigits(text, &first, &base, &negative);
}

std::int32_t TextToNumber(std::string_view text) {
  std::size_t i = 0;
  int base = 10;
  bool negative = false;
  if (!NumberDigits(text, &i, &base, &negative)) return 0;

  // The magnitude saturates just past the 32-bit range, so a long run of
  // digits cannot overflow; the sign is applied and the result clamped.
  constexpr std::int64_t kSaturated = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 2;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    magnitude = magnitude * base + HexValue(text[i]);
    if (magnitude > kSaturated) magnitude = kSaturated;
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

std::string RepeatChar(char ch, int count) {
  if (count <= 0) return {};
  if (count > static_cast<int>(kMaxText)) count = static_cast<int>(kMaxText);
  return std::string(static_cast<std::size_t>(count), ch);
}

std::string ToUpperText(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool IsAllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string TrimSpaces(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string FirstWord(std::string_view text) {
  std::string trimmed = TrimSpaces(text);
  std::size_t space = trimmed.find(' ');
  if (space != std::string::npos) trimmed.resize(space);
  return trimmed;
}
