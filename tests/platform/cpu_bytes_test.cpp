// The word-wise byte tests and the mask of low bytes, held to a byte at a
// time: every byte value in every place of a word, among neighbours that
// would carry into it if a test were not exact.  A cross build runs the
// portable fallbacks the same way.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/cpu_bytes.h"

namespace {

using namespace platform::bytes8;

// The eight bytes of a word, `value` at `place` and `fill` elsewhere, as
// Load reads them.
std::uint64_t WordWith(std::uint8_t fill, std::uint8_t value, int place) {
  char bytes[8];
  std::memset(bytes, fill, sizeof bytes);
  bytes[place] = static_cast<char>(value);
  return Load(bytes);
}

// The flag of the byte at `place` in `flags`, as the tests set it.
bool Flagged(std::uint64_t flags, int place) {
  char bytes[8];
  std::memcpy(bytes, &flags, sizeof bytes);
  return (static_cast<unsigned char>(bytes[place]) & 0x80) != 0;
}

TEST(CpuBytes, WordTestsAgreeWithEachByte) {
  for (const int f : {0x00, 0x7F, 0x80, 0xFF}) {
    const auto fill = static_cast<std::uint8_t>(f);
    for (int place = 0; place < 8; ++place) {
      for (int v = 0; v < 256; ++v) {
        const auto value = static_cast<std::uint8_t>(v);
        const std::uint64_t w = WordWith(fill, value, place);
        SCOPED_TRACE(testing::Message()
                     << "fill " << int{fill} << " byte " << v << " at " << place);
        EXPECT_EQ(Flagged(Full(w), place), value == 0xFF);
        EXPECT_EQ(Flagged(Equal(w, 'm'), place), value == 'm');
        EXPECT_EQ(Flagged(AtLeast(w, 12), place), value >= 12);
        EXPECT_EQ(Flagged(Below(w, 0x20), place), value < 0x20);
        EXPECT_EQ(Flagged(Below(w, 0x80), place), value < 0x80);
      }
    }
  }
  EXPECT_EQ(Repeat(0x1F), 0x1F1F1F1F1F1F1F1Fu);
  EXPECT_EQ(FirstFlagged(Equal(WordWith('a', 'm', 5), 'm')), 5);
  EXPECT_EQ(FirstFlagged(0), 8);
}

TEST(CpuBytes, LowByteMaskAgreesWithEachByte) {
  std::array<char, platform::kBytesBelowStep> bytes{};
  // Each byte value in each place, with a control and a glyph beside it.
  for (std::size_t place = 0; place < bytes.size(); ++place) {
    for (int v = 0; v < 256; ++v) {
      for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = i % 2 == 0 ? '\x1b' : 'A';
      bytes[place] = static_cast<char>(v);
      std::uint64_t expected = 0;
      for (std::size_t i = 0; i < bytes.size(); ++i)
        expected |= std::uint64_t{static_cast<unsigned char>(bytes[i]) < 0x20} << i;
      EXPECT_EQ(platform::BytesBelow<0x20>(bytes.data()), expected)
          << "byte " << v << " at " << place;
    }
  }
  // A few bytes alone, each looked at by itself.
  EXPECT_EQ(platform::BytesBelowEach<0x20>("a\x1b"
                                           "b\n\x7f",
                                           5),
            0b01010u);
  EXPECT_EQ(platform::BytesBelowEach<0x20>("\r", 0), 0u);
}

}  // namespace
