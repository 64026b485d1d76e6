#pragma once
// The actions of the local ANSI emulator, one per recognised control or
// final character.  The recogniser (emulator.cpp) decides which one runs and
// hands a sequence handler its parameter text; the handlers read their
// numbers from it with a ParamReader and work on the local console.  The
// cursor's save and restore keep their position in the emulator
// (emulator.cpp).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Largest parameter value the handlers see.  Values come off the line
// unchecked; saturating here, before any arithmetic, keeps a '\e[99999999A'
// from overflowing or wrapping into a small number.  The screen is 80 x 25,
// so any value above 9999 means the same as 9999 to every handler.
constexpr int kMaxParamValue = 9999;

// Characters of SequenceParams kept; more is no sequence a terminal sends,
// and the text stays bounded however long the line keeps it open.
constexpr std::size_t kMaxSequenceParams = 255;

// The values of a parameter text one after another, exactly as NextParam
// takes them from SequenceParams: the digits before the next ";" (all that
// is left when there is none), 0 when there are none, the ";" going with
// them; once the text is used up every value is 0.
class ParamReader {
 public:
  explicit ParamReader(std::string_view params) : rest_(params) {}
  bool Empty() const { return rest_.empty(); }
  std::string_view Rest() const { return rest_; }
  int Next() {
    int value = 0;
    std::size_t end = 0;
    for (; end < rest_.size() && rest_[end] != ';'; ++end) {
      const char c = rest_[end];
      if (c >= '0' && c <= '9') value = std::min(value * 10 + (c - '0'), kMaxParamValue);
    }
    rest_.remove_prefix(end < rest_.size() ? end + 1 : end);
    return value;
  }

 private:
  std::string_view rest_;
};

// A parameter text of 1 to kShortParams characters as one number: its
// bytes, the first in the lowest 8 bits, 0 above the last.  Only digits and
// ";" are ever collected, none of them 0, so each text has its own number.
constexpr std::size_t kShortParams = 7;

// Plain text and controls other than ESC, TAB and form feed.
void AnsiShowChar(char ch);
void AnsiTab();
void AnsiFormFeed();

// Finals of ESC "[" sequences, each given the sequence's parameter text.
void AnsiCursorPosition(std::string_view params);    // "H", "f"
void AnsiCursorUp(std::string_view params);          // "A"
void AnsiCursorDown(std::string_view params);        // "B"
void AnsiCursorForward(std::string_view params);     // "C"
void AnsiCursorBack(std::string_view params);        // "D"
void AnsiEraseDisplay();                             // "J"
void AnsiEraseLine();                                // "K"
void AnsiGraphicRendition(std::string_view params);  // "m"

// What "m" with a short parameter text (1 to kShortParams characters, also
// given as its key, sgr_cache.h) makes of the attribute `attr`, remembered
// for the next time.
std::uint8_t AnsiLearnRenditionOfShort(std::uint8_t attr, std::string_view params,
                                       std::uint64_t key);
