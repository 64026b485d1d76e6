#pragma once
// The actions of the local ANSI emulator, one per recognised control or
// final character.  The recogniser (emulator.cpp) decides which one runs and
// hands a sequence handler its parameter text; the handlers read their
// numbers from it with a ParamReader and work on the local console.
#include <algorithm>
#include <array>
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

// Short parameter texts of "m" seen before, each with what it does to any
// attribute: keep some bits and set others.  Colour art uses a handful of
// texts over and over, so remembering a few dozen saves reading their
// values again.  (A text with a reverse among its values moves bits and is
// never remembered.)
//
// A text is remembered by its key: its bytes and the final "m" after them
// as one number, the first byte in the lowest 8 bits, 0 above the "m".  No
// parameter character is "m" or 0, so each text has its own key, and the
// bytes after "ESC [" up to the first "m" are the key of a remembered text
// only when they are that text: what follows an "ESC [" can be looked up
// before it is read.
//
// Two texts may meet in one place of the table; each place holds two, the
// one learnt last first.
struct RememberedRendition {
  std::uint64_t key = 0;  // 0: nothing here
  std::uint8_t keep = 0xFF;
  std::uint8_t set = 0;
};
constexpr std::size_t kRememberedRenditionPlaceBits = 7;
constexpr std::size_t kRememberedRenditionWays = 2;
extern std::array<RememberedRendition, kRememberedRenditionWays << kRememberedRenditionPlaceBits>
    RememberedRenditions;
// The first of the entries where the text with `key` is kept, if it is.
inline RememberedRendition* RememberedRenditionPlace(std::uint64_t key) {
  const auto place =
      static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> (64 - kRememberedRenditionPlaceBits));
  return &RememberedRenditions[place * kRememberedRenditionWays];
}
// The remembered change of the text with `key`, or none.
inline const RememberedRendition* RememberedRenditionOf(std::uint64_t key) {
  const RememberedRendition* const place = RememberedRenditionPlace(key);
  if (place[0].key == key) return &place[0];
  if (place[1].key == key) return &place[1];
  return nullptr;
}
// The key of a short parameter text given as its number (`packed`, its
// `length` bytes).
constexpr std::uint64_t RenditionKey(std::uint64_t packed, std::size_t length) {
  return packed | std::uint64_t{'m'} << (8 * length);
}
// What "m" with a short parameter text (1 to kShortParams characters, also
// given as its key) makes of the attribute `attr`, remembered for the next
// time.
std::uint8_t AnsiLearnRenditionOfShort(std::uint8_t attr, std::string_view params,
                                       std::uint64_t key);
// The same, from what is remembered when it can.
inline std::uint8_t AnsiRenditionOfKey(std::uint8_t attr, std::string_view params,
                                       std::uint64_t key) {
  const RememberedRendition* const known = RememberedRenditionOf(key);
  if (known != nullptr) return static_cast<std::uint8_t>((attr & known->keep) | known->set);
  return AnsiLearnRenditionOfShort(attr, params, key);
}
// The same with the text's number (`packed`, as the key without its "m").
inline std::uint8_t AnsiRenditionOfShort(std::uint8_t attr, std::string_view params,
                                         std::uint64_t packed) {
  return AnsiRenditionOfKey(attr, params, RenditionKey(packed, params.size()));
}
void AnsiSaveCursor();     // "s"
void AnsiRestoreCursor();  // "u"
