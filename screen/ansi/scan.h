#pragma once
// How the ANSI emulator looks at many bytes at once: the bytes that end a
// run of plain text, and the parameters of a sequence.  Shared by the
// recogniser (emulator.cpp) and its path for text (text.cpp), so that both
// stop at the same bytes.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/cpu_bytes.h"

namespace ansi_scan {

// The bytes that end a run of plain text in the Normal state: those the
// recogniser acts on (ESC, TAB, FF) and those the console does (CR, LF, BS,
// BEL).  Every other byte, the other controls included, is a glyph.
inline constexpr std::array<bool, 256> kEndsText = [] {
  std::array<bool, 256> ends{};
  for (const char c : {'\x1b', '\t', '\f', '\r', '\n', '\b', '\a'})
    ends[static_cast<unsigned char>(c)] = true;
  return ends;
}();

inline bool EndsText(char ch) { return kEndsText[static_cast<unsigned char>(ch)]; }

inline bool IsParamChar(char ch) { return (ch >= '0' && ch <= '9') || ch == ';'; }

// Where the parameters from `p` end: the first byte that is no parameter
// character, or `end`; and, when there are at most kShortParams of them
// (handlers.h), their bytes as one number, else 0.  Parameters are
// short, so the first eight bytes are looked at together: each byte x 0x30
// maps "0"-"9" to 0-9 and ";" to 11, and every byte that is no parameter
// character to 10 (":") or to 12 and more.
struct ParamsScan {
  const char* end;
  std::uint64_t packed;
};
// The stops among the eight bytes of `w`, flagged as bytes8 flags.
constexpr std::uint64_t ParamStops(std::uint64_t w) {
  using namespace platform::bytes8;
  const std::uint64_t m = w ^ (kOnes * 0x30);
  return AtLeast(m, 12) | Equal(m, 10);
}
[[gnu::always_inline]] inline ParamsScan ScanParams(const char* p, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    using namespace platform::bytes8;
    if (end - p >= 8) {
      const std::uint64_t w = Load(p);
      const std::uint64_t stops = ParamStops(w);
      if (stops != 0) {
        const int length = FirstFlagged(stops);
        const std::uint64_t packed = w & ((std::uint64_t{1} << (8 * length)) - 1);
        return {p + length, packed};
      }
      p += 8;
    }
  }
  while (p < end && IsParamChar(*p)) ++p;
  return {p, 0};
}

}  // namespace ansi_scan
