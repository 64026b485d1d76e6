// The key decoder as a table: terminal bytes in, PC keys out; lone ESC
// timing; garbage followed by a sentinel; byte-by-byte feeding.
#include "screen/keys/keyboard_decoder.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

const std::string kEsc = "\x1b";
const std::string kCsi = "\x1b[";
const std::string kSs3 = "\x1bO";

// An extended PC key: 0, then the scan code.
std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// Feed everything at time 0, then let the lone-ESC time pass.
std::string Decode(const std::string& bytes) {
  KeyDecoder decoder;
  std::string keys;
  decoder.Feed(bytes, 0, keys);
  decoder.Expire(KeyDecoder::kLoneEscapeMs, keys);
  return keys;
}

// The same, one byte per call, all within the lone-ESC time.
std::string DecodeByteByByte(const std::string& bytes) {
  KeyDecoder decoder;
  std::string keys;
  for (char c : bytes) decoder.Feed(std::string(1, c), 1, keys);
  decoder.Expire(1 + KeyDecoder::kLoneEscapeMs, keys);
  return keys;
}

struct KeyCase {
  const char* name;
  std::string bytes;
  std::string keys;
};

const KeyCase kKeyCases[] = {
    // Plain bytes and control codes.
    {"letters and digits", "aZ9", "aZ9"},
    {"space and punctuation", " ~!", " ~!"},
    {"Enter is CR", "\r", "\r"},
    {"LF (Ctrl-J) stays LF", "\n", "\n"},
    {"TAB", "\t", "\t"},
    {"Ctrl-A", "\x01", "\x01"},
    {"DEL is Backspace", "\x7f", "\b"},
    {"BS is Backspace", "\b", "\b"},
    {"NUL is dropped", "a\0b"s, "ab"},
    {"lone ESC", kEsc, kEsc},
    {"ESC ESC", kEsc + kEsc, kEsc + kEsc},
    // Alt+letter, both cases.
    {"alt-c", kEsc + "c", Ext(46)},
    {"alt-C", kEsc + "C", Ext(46)},
    {"alt-h", kEsc + "h", Ext(35)},
    {"alt-k", kEsc + "k", Ext(37)},
    {"alt-z", kEsc + "z", Ext(44)},
    {"alt-Z", kEsc + "Z", Ext(44)},
    {"ESC ESC z", kEsc + kEsc + "z", kEsc + Ext(44)},
    {"Alt with a non-letter is dropped", kEsc + "1x", "x"},
    // Cursor keys.
    {"CSI A up", kCsi + "A", Ext(72)},
    {"CSI B down", kCsi + "B", Ext(80)},
    {"CSI C right", kCsi + "C", Ext(77)},
    {"CSI D left", kCsi + "D", Ext(75)},
    {"SS3 A up", kSs3 + "A", Ext(72)},
    {"SS3 B down", kSs3 + "B", Ext(80)},
    {"SS3 C right", kSs3 + "C", Ext(77)},
    {"SS3 D left", kSs3 + "D", Ext(75)},
    // Editing keys.
    {"CSI H home", kCsi + "H", Ext(71)},
    {"CSI 1~ home", kCsi + "1~", Ext(71)},
    {"SS3 H home", kSs3 + "H", Ext(71)},
    {"CSI 7~ home (rxvt)", kCsi + "7~", Ext(71)},
    {"CSI F end", kCsi + "F", Ext(79)},
    {"CSI 4~ end", kCsi + "4~", Ext(79)},
    {"SS3 F end", kSs3 + "F", Ext(79)},
    {"CSI 8~ end (rxvt)", kCsi + "8~", Ext(79)},
    {"CSI 2~ insert", kCsi + "2~", Ext(82)},
    {"CSI 3~ delete", kCsi + "3~", Ext(83)},
    {"CSI 5~ page up", kCsi + "5~", Ext(73)},
    {"CSI 6~ page down", kCsi + "6~", Ext(81)},
    // Function keys.
    {"SS3 P F1", kSs3 + "P", Ext(59)},
    {"SS3 Q F2", kSs3 + "Q", Ext(60)},
    {"SS3 R F3", kSs3 + "R", Ext(61)},
    {"SS3 S F4", kSs3 + "S", Ext(62)},
    {"CSI 11~ F1", kCsi + "11~", Ext(59)},
    {"CSI 12~ F2", kCsi + "12~", Ext(60)},
    {"CSI 13~ F3", kCsi + "13~", Ext(61)},
    {"CSI 14~ F4", kCsi + "14~", Ext(62)},
    {"CSI 15~ F5", kCsi + "15~", Ext(63)},
    {"CSI 17~ F6", kCsi + "17~", Ext(64)},
    {"CSI 18~ F7", kCsi + "18~", Ext(65)},
    {"CSI 19~ F8", kCsi + "19~", Ext(66)},
    {"CSI 20~ F9", kCsi + "20~", Ext(67)},
    {"CSI 21~ F10", kCsi + "21~", Ext(68)},
    {"Linux console F1", kCsi + "[A", Ext(59)},
    {"Linux console F5", kCsi + "[E", Ext(63)},
    // Modifier parameters name the same key.
    {"ctrl-up CSI 1;5A", kCsi + "1;5A", Ext(72)},
    {"shift-end CSI 1;2F", kCsi + "1;2F", Ext(79)},
    {"ctrl-delete CSI 3;5~", kCsi + "3;5~", Ext(83)},
    {"shift-F1 CSI 1;2P", kCsi + "1;2P", Ext(59)},
    {"shift-F5 CSI 15;2~", kCsi + "15;2~", Ext(63)},
    {"SS3 with modifier 5A", kSs3 + "5A", Ext(72)},
    // UTF-8.
    {"e acute", "\xc3\xa9", "\x82"},
    {"pound sign", "\xc2\xa3", "\x9c"},
    {"box drawing", "\xe2\x94\x80", "\xc4"},
    {"beta-like sharp s", "\xc3\x9f", "\xe1"},
    {"no CP437 glyph (euro)",
     "\xe2\x82\xac"
     "a",
     "a"},
    {"four-byte emoji dropped",
     "\xf0\x9f\x98\x80"
     "a",
     "a"},
    {"smiley glyph is no key",
     "\xe2\x98\xba"
     "a",
     "a"},
    {"alpha is no key",
     "\xce\xb1"
     "a",
     "a"},
    {"stray continuation",
     "\x80"
     "a",
     "a"},
    {"overlong slash",
     "\xc0\xaf"
     "a",
     "a"},
    {"overlong three bytes",
     "\xe0\x80\xaf"
     "a",
     "a"},
    {"surrogate",
     "\xed\xa0\x80"
     "a",
     "a"},
    {"beyond U+10FFFF",
     "\xf4\x90\x80\x80"
     "a",
     "a"},
    {"cut short by ASCII",
     "\xc3"
     "a",
     "a"},
    {"cut short by ESC",
     "\xe2\x94"
     "\x1b[A",
     Ext(72)},
    // Unknown sequences are dropped whole.
    {"unknown tilde code", kCsi + "99~" + "a", "a"},
    {"private marker (mouse)", kCsi + "<0;5;5M" + "a", "a"},
    {"intermediate byte", kCsi + "2 q" + "a", "a"},
    {"unknown final", kCsi + "5Z" + "a", "a"},
    {"unknown SS3", kSs3 + "x" + "a", "a"},
    {"Linux console unknown", kCsi + "[Z" + "a", "a"},
    {"CSI cut by a control", kCsi + "1\r", "\r"},
    {"CSI cut by ESC", kCsi + "1" + kCsi + "B", Ext(80)},
    {"very long parameters", kCsi + std::string(5000, '1') + "A" + "a", "a"},
    {"long then key", kCsi + std::string(100, ';') + "~" + kCsi + "D", Ext(75)},
};

TEST(KeyDecoderTest, DecodesEachKey) {
  for (const KeyCase& c : kKeyCases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoderTest, SplitAtEveryByteGivesTheSameKeys) {
  for (const KeyCase& c : kKeyCases) EXPECT_EQ(DecodeByteByByte(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoderTest, GarbageThenASentinelStillDecodes) {
  const std::string garbage[] = {
      "\xff\xfe\x80\x81", kCsi + "?1;2;3$", kEsc + "\x01", kCsi + std::string(1000, '9'),
      kSs3 + "\xc3",      "\xf0\x9f",       kCsi + "[",
  };
  for (const std::string& g : garbage) {
    EXPECT_EQ(Decode(g + "\x1b[A" + "OK"), Ext(72) + "OK") << testing::PrintToString(g);
  }
}

TEST(KeyDecoderTest, LoneEscWaitsForItsTime) {
  KeyDecoder decoder;
  std::string keys;
  decoder.Feed(kEsc, 1000, keys);
  EXPECT_EQ(keys, "");
  EXPECT_EQ(decoder.Deadline(), 1000 + KeyDecoder::kLoneEscapeMs);
  decoder.Expire(1000 + KeyDecoder::kLoneEscapeMs - 1, keys);
  EXPECT_EQ(keys, "");
  decoder.Expire(1000 + KeyDecoder::kLoneEscapeMs, keys);
  EXPECT_EQ(keys, kEsc);
  EXPECT_EQ(decoder.Deadline(), -1);
}

TEST(KeyDecoderTest, ByteAfterTheEscTimeIsAKeyOfItsOwn) {
  KeyDecoder decoder;
  std::string keys;
  decoder.Feed(kEsc, 0, keys);
  decoder.Feed("c", KeyDecoder::kLoneEscapeMs + 10, keys);
  EXPECT_EQ(keys, kEsc + "c");
}

TEST(KeyDecoderTest, ByteWithinTheEscTimeMakesAnAltKey) {
  KeyDecoder decoder;
  std::string keys;
  decoder.Feed(kEsc, 0, keys);
  decoder.Feed("c", KeyDecoder::kLoneEscapeMs - 1, keys);
  EXPECT_EQ(keys, Ext(46));
}

TEST(KeyDecoderTest, TimedOutSequences) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string keys;
  };
  const Case cases[] = {
      {"ESC O alone is alt-O", kSs3, Ext(24)},
      {"ESC [ alone is dropped", kCsi, ""},
      {"CSI cut off is dropped", kCsi + "1;5", ""},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    std::string keys;
    decoder.Feed(c.bytes, 0, keys);
    EXPECT_EQ(decoder.Deadline(), KeyDecoder::kLoneEscapeMs) << c.name;
    decoder.Feed("x", KeyDecoder::kLoneEscapeMs, keys);
    EXPECT_EQ(keys, c.keys + "x") << c.name;
  }
}

TEST(KeyDecoderTest, NoDeadlineWithoutAnOpenSequence) {
  KeyDecoder decoder;
  std::string keys;
  EXPECT_EQ(decoder.Deadline(), -1);
  decoder.Feed("abc\xc3", 5, keys);  // a half UTF-8 character needs no timer
  EXPECT_EQ(decoder.Deadline(), -1);
  decoder.Feed(kCsi + "A", 6, keys);
  EXPECT_EQ(decoder.Deadline(), -1);
  EXPECT_EQ(keys, "abc" + Ext(72));
}

TEST(KeyDecoderTest, ResetForgetsAnOpenSequence) {
  KeyDecoder decoder;
  std::string keys;
  decoder.Feed(kCsi + "1", 0, keys);
  decoder.Reset();
  decoder.Feed("A", 1, keys);
  EXPECT_EQ(keys, "A");
}

}  // namespace
