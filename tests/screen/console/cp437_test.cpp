// The code page 437 glyphs the sysop's terminal is sent, and typed
// characters back to code page 437.
#include "screen/console/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(Cp437Test, GlyphsAsUtf8) {
  struct Case {
    std::uint8_t ch;
    const char* utf8;
  };
  const Case cases[] = {
      {0x01, "\u263A"},                                      // smiling face
      {0x02, "\u263B"}, {0x03, "\u2665"},                    // heart
      {0x0D, "\u266A"},                                      // note: CR shows as a glyph in a cell
      {0x1B, "\u2190"},                                      // ESC: left arrow
      {0x1F, "\u25BC"}, {'A', "A"},       {0x7F, "\u2302"},  // house
      {0x80, "\u00C7"}, {0x9E, "\u20A7"}, {0xB0, "\u2591"}, {0xB3, "\u2502"},  // vertical bar
      {0xC4, "\u2500"},                                                        // horizontal line
      {0xC9, "\u2554"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xF9, "\u2219"},
      {0xFA, "\u00B7"},               // small centred dot
      {0xFE, "\u25A0"}, {0x00, " "},  // blank
      {0xFF, " "},                    // blank
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(Cp437Glyph(c.ch)), c.utf8) << int(c.ch);
}

TEST(Cp437Test, EveryByteHasADistinctCharacter) {
  std::set<char32_t> seen;
  for (int i = 0; i < 256; ++i) {
    char32_t cp = Cp437ToUnicode(static_cast<std::uint8_t>(i));
    EXPECT_NE(cp, 0u) << i;
    seen.insert(cp);
    EXPECT_GE(Cp437Glyph(static_cast<std::uint8_t>(i)).size(), 1u);
    EXPECT_LE(Cp437Glyph(static_cast<std::uint8_t>(i)).size(), 3u);
  }
  // 0x00 and 0x20 both read as a space; every other byte is its own.
  EXPECT_EQ(seen.size(), 255u);
}

TEST(Cp437Test, TypedCharactersBackToTheCodePage) {
  for (int i = 0x80; i < 0x100; ++i) {
    if (i == 0xE0) continue;
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(i))), i) << i;
  }
  EXPECT_EQ(UnicodeToCp437(U'a'), 'a');
  EXPECT_EQ(UnicodeToCp437(U' '), ' ');
  EXPECT_EQ(UnicodeToCp437(U'\u03B1'), -1);  // the extended-key prefix
  EXPECT_EQ(UnicodeToCp437(U'\u263A'), -1);  // control-code glyph
  EXPECT_EQ(UnicodeToCp437(U'\u2302'), -1);  // DEL's glyph
  EXPECT_EQ(UnicodeToCp437(U'\r'), -1);
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);  // euro: not in the code page
}

}  // namespace
