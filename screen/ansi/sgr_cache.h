#pragma once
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
// one learnt last first.  The table is reached only through
// RememberedRendition and RememberRendition.
#include <array>
#include <cstddef>
#include <cstdint>

// What the values of one "m" do to every attribute.
struct RenditionChange {
  std::uint8_t keep = 0xFF;
  std::uint8_t set = 0;
  // `attr` after the change: (attr & keep) | set.
  constexpr std::uint8_t Applied(std::uint8_t attr) const {
    return static_cast<std::uint8_t>((attr & keep) | set);
  }
};

// The key of a short parameter text given as its number (`packed`, its
// `length` bytes).
constexpr std::uint64_t RenditionKey(std::uint64_t packed, std::size_t length) {
  return packed | std::uint64_t{'m'} << (8 * length);
}

// The change remembered for the text with `key`; nullptr when there is none.
inline const RenditionChange* RememberedRendition(std::uint64_t key);
// Remembers `change` for the text with `key` (not 0).
void RememberRendition(std::uint64_t key, RenditionChange change);

// The table behind the two, inline here so that a look-up costs no call.
namespace sgr_cache_detail {
// The change first: a look-up hands out the entry's own address, which
// keeps the emulator's text path a few instructions shorter per sequence.
struct Entry {
  RenditionChange change;
  std::uint64_t key = 0;  // 0: nothing here
};
constexpr std::size_t kPlaceBits = 7;
constexpr std::size_t kWays = 2;
extern std::array<Entry, kWays << kPlaceBits> g_entries;
// The first of the entries where the text with `key` is kept, if it is.
inline Entry* Place(std::uint64_t key) {
  const auto place = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> (64 - kPlaceBits));
  return &g_entries[place * kWays];
}
}  // namespace sgr_cache_detail

inline const RenditionChange* RememberedRendition(std::uint64_t key) {
  const sgr_cache_detail::Entry* const place = sgr_cache_detail::Place(key);
  if (place[0].key == key) return &place[0].change;
  if (place[1].key == key) return &place[1].change;
  return nullptr;
}
