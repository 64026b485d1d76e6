#pragma once
// Many bytes looked at or asked for at once, by this processor's own means
// where it has them: tests on the eight bytes of a word (exact for every
// byte on every processor), a mask of the bytes below a limit (SSE2 on x86,
// words elsewhere), and a hint that a line is about to be written.  Each
// has a portable fallback, which a build for another processor (ARM, a
// big-endian machine) takes.  The emulator's scan of the door's text and
// the telnet line's search for 255 both use them.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

// Byte-wise tests on eight bytes at once, each exact for every byte (no sum
// carries into the next byte): the top bit of a byte of the result is set
// when the test holds for that byte.
namespace bytes8 {
inline constexpr std::uint64_t kOnes = 0x0101010101010101u;
inline constexpr std::uint64_t kHigh = kOnes * 0x80;
inline constexpr std::uint64_t kLow = kOnes * 0x7F;
// Eight copies of `b`.
constexpr std::uint64_t Repeat(std::uint8_t b) { return kOnes * b; }
// Byte >= k, for k from 1 to 0x80.
constexpr std::uint64_t AtLeast(std::uint64_t w, std::uint8_t k) {
  return (((w & kLow) + kOnes * (0x80u - k)) | w) & kHigh;
}
// Byte < k, for k from 1 to 0x80.
constexpr std::uint64_t Below(std::uint64_t w, std::uint8_t k) { return ~AtLeast(w, k) & kHigh; }
// Byte == k.
constexpr std::uint64_t Equal(std::uint64_t w, std::uint8_t k) {
  const std::uint64_t x = w ^ (kOnes * k);
  return ~(((x & kLow) + kLow) | x) & kHigh;
}
// Byte == 255, in three steps: only 0x7F in the low seven bits carries
// into the top bit, which must be set as well.
constexpr std::uint64_t Full(std::uint64_t w) { return ((w & kLow) + kOnes) & w & kHigh; }
// The offset of the first byte flagged in `flags` (little-endian load), 8
// when none is.
constexpr int FirstFlagged(std::uint64_t flags) { return std::countr_zero(flags) / 8; }
// The eight bytes at `p`, the first in the lowest bits on a little-endian
// machine.
inline std::uint64_t Load(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
}  // namespace bytes8

// How many bytes one BytesBelow looks at: 16 with SSE2, else 8.
#if defined(__SSE2__)
inline constexpr std::size_t kBytesBelowStep = 16;
#else
inline constexpr std::size_t kBytesBelowStep = 8;
#endif

// Bit i set when byte i of the `count` bytes (at most 64) at `p` is below
// `kLimit`, looked at one by one: for a few bytes, and on a processor
// without a faster way.
template <std::uint8_t kLimit>
inline std::uint64_t BytesBelowEach(const char* p, std::size_t count) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < count; ++i)
    bits |= std::uint64_t{static_cast<unsigned char>(p[i]) < kLimit} << i;
  return bits;
}

// Bit i set when byte i of the kBytesBelowStep bytes at `p` is below
// `kLimit` (1 to 0x80).
template <std::uint8_t kLimit>
inline std::uint64_t BytesBelow(const char* p) {
  static_assert(kLimit >= 1 && kLimit <= 0x80);
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Unsigned: min(v, kLimit - 1) is v exactly for the bytes below kLimit.
  const __m128i low =
      _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(static_cast<char>(kLimit - 1))), v);
  return static_cast<std::uint16_t>(_mm_movemask_epi8(low));
#else
  if constexpr (std::endian::native == std::endian::little) {
    // Each byte's flag moved to its bit 0, and the eight gathered into the
    // top byte.
    const std::uint64_t low = bytes8::Below(bytes8::Load(p), kLimit);
    return ((low >> 7) * 0x0102040810204080u) >> 56;
  }
  // The word reads the first byte as the lowest: a big-endian build tests
  // byte by byte.
  return BytesBelowEach<kLimit>(p, kBytesBelowStep);
#endif
}

// Asks for the cache line at `p` to be fetched for writing soon.  Another
// processor that read it last holds a copy, so a store to it waits for that
// copy to be taken away; asked for early, that happens meanwhile.  Every
// x86-64 processor knows the instruction for it (PREFETCHW); the compiler's
// own hint elsewhere, nothing where the compiler has none.
inline void PrefetchForWriting(const void* p) {
#if defined(__x86_64__)
  __asm__("prefetchw %0" : : "m"(*static_cast<const std::uint8_t*>(p)));
#elif defined(__GNUC__)
  __builtin_prefetch(p, 1, 3);
#else
  static_cast<void>(p);
#endif
}

}  // namespace platform
