// Keys as a cell console reports them, turned into PC keys: a table, and
// for each row the PC keys the terminal's key decoder gives for the same key.
#include "screen/keys/console_key_map.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct Case {
  const char* what;
  platform::ConsoleKey key;
  std::string keys;
};

platform::ConsoleKey K(char32_t character, std::uint8_t scan, bool alt = false, bool ctrl = false,
                       bool shift = false) {
  platform::ConsoleKey key;
  key.character = character;
  key.scanCode = scan;
  key.alt = alt;
  key.ctrl = ctrl;
  key.shift = shift;
  return key;
}

TEST(ConsoleKeyMap, EachKeyGivesThePcKeysTheDecoderGives) {
  const Case cases[] = {
      {"a", K(U'a', 0x1e), "a"},
      {"shift A", K(U'A', 0x1e, false, false, true), "A"},
      {"Enter", K(U'\r', 0x1c), "\r"},
      {"Tab", K(U'\t', 0x0f), "\t"},
      {"Esc", K(U'\x1b', 0x01), "\x1b"},
      {"Backspace", K(U'\b', 0x0e), "\b"},
      {"Ctrl-Backspace (DEL)", K(U'\x7f', 0x0e, false, true), "\b"},
      {"Ctrl-A", K(U'\x01', 0x1e, false, true), "\x01"},
      {"alt-H", K(U'h', 0x23, true), "\0\x23"s},
      {"alt-Z without a character", K(0, 0x2c, true), "\0\x2c"s},
      {"AltGr-q (@ on a German layout) is a character", K(U'@', 0x10, false, true), "@"},
      {"F1", K(0, 0x3b), "\0\x3b"s},
      {"F10", K(0, 0x44), "\0\x44"s},
      {"F11 is no key of the door's", K(0, 0x57), ""},
      {"Up", K(0, 0x48), "\0\x48"s},
      {"ctrl-Up is Up", K(0, 0x48, false, true), "\0\x48"s},
      {"Home", K(0, 0x47), "\0\x47"s},
      {"PgDn", K(0, 0x51), "\0\x51"s},
      {"Ins", K(0, 0x52), "\0\x52"s},
      {"Del", K(0, 0x53), "\0\x53"s},
      {"keypad 5 without NumLock", K(0, 0x4c), ""},
      {"Shift alone", K(0, 0x2a, false, false, true), ""},
      {"e acute in CP437", K(U'\u00e9', 0x12), "\x82"},
      {"a box drawing line", K(U'\u2500', 0), "\xc4"},
      {"no CP437 glyph", K(U'\u20ac', 0x12), ""},
  };
  for (const Case& c : cases) {
    std::string keys;
    AppendPcKeys(c.key, keys);
    EXPECT_EQ(keys, c.keys) << c.what;
  }
}

}  // namespace
