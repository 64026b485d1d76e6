// Measuring and shaping texts that hold pipe codes, for the status bar and
// centred titles.  The pipe-code test here is deliberately wider than the
// colour grammar: any "|" whose second following character is a digit.
#include "util/layout.h"

#include <cstddef>

#include "screen/console/window.h"

namespace {

// Texts are at most this long; padding and centring stop there.
constexpr std::size_t kMaxText = 255;

bool PipeCodeAt(std::string_view text, std::size_t pos) {
  return pos + 2 < text.size() && text[pos] == '|' && text[pos + 2] >= '0' && text[pos + 2] <= '9';
}

int VisibleLength(std::string_view text) { return static_cast<int>(StripPipeCodes(text).size()); }

}  // namespace

std::string StripPipeCodes(std::string_view text) {
  std::string out(text);
  std::size_t pos = 0;
  while (pos < out.size()) {
    // The characters that move into this position are examined again.
    while (PipeCodeAt(out, pos)) out.erase(pos, 3);
    ++pos;
  }
  return out;
}

int PipeCodeLength(std::string_view text) {
  int length = 0;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    if (PipeCodeAt(text, pos)) length += 3;
  }
  return length;
}

std::string PadVisible(std::string_view text, int width) {
  if (width < 0) width = 0;
  if (width > static_cast<int>(kMaxText)) width = static_cast<int>(kMaxText);
  std::string out(text);
  if (VisibleLength(out) > width) {
    // Codes after the cut still count, so the result may stay wider than
    // `width`; that is the rule, nothing further is cut.
    std::size_t keep = static_cast<std::size_t>(width + PipeCodeLength(out));
    if (keep < out.size()) out.resize(keep);
  }
  int visible = VisibleLength(out);
  while (visible < width && out.size() < kMaxText) {
    out += ' ';
    ++visible;
  }
  return out;
}

std::string CentreInWindow(std::string_view text) {
  int right = WindowLimit.column;
  int n = right / 2 - VisibleLength(text) / 2 - 1;
  if (n <= 0) return std::string(text);
  std::string out(static_cast<std::size_t>(n), ' ');
  out.append(text);
  if (out.size() > kMaxText) out.resize(kMaxText);
  return out;
}
