// The built door on a telnet line as today's callers' terminals take it:
// what the caller receives is read back by a VT terminal emulator (pyte,
// which keeps the character sets, the shift state and the column mode), the
// keys are what terminals send for them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/expected_bytes.h"
#include "support/screen_renderer.h"
#include "support/telnet_door.h"
#include "support/telnet_peer.h"
#include "support/waiting.h"

namespace {

using namespace std::string_literals;
using expected::kClear;
using expected::kMenuAgain;
using expected::kMenuEnd;
using expected::kPause;

// The TVI-912c screen ("3") up to its pause, from the menu's colour, and
// what its pause key sends: G0 and G1 back to ASCII, then the clear.
const std::string kTviScreen = "\x1b)Half \x1b(Intensity\r\n\x1blUnderLine \x1bmoff\r\n" + kPause;
const std::string kTviLeaves = "\x1b(B\x1b)B" + kClear;

const std::string kFirstMenuRow = "[1] ANSI     Test Suite";

class CallerTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    firstMenu = UnescapeTelnet(door.ReadToMenu());
    ASSERT_EQ(firstMenu, expected::kMenu);
  }
  // The door's answer to `keys`, up to and including `until`.
  std::string Press(const std::string& keys, const std::string& until) {
    SendAll(door.Caller(), keys);
    return UnescapeTelnet(ReadUntil(door.Caller(), until, kHangMs));
  }
  void Quit() {
    SendAll(door.Caller(), "9");
    EXPECT_EQ(door.Process().Wait(kHangMs), 0);
    EXPECT_EQ(door.RestAfterExit(), "");  // nothing more than each step read
  }

  TelnetDoor door{TelnetDoorSetup{.callerNoDelay = true}};
  std::string firstMenu;  // what the caller got before the first key
};

// Each key, as terminals send it, is one key at the menu (one redraw) and
// at a pause (the pause ends, the menu comes once): never a screen, never
// a second key.  The next step's bytes would show any part of a key that
// came through on its own.
TEST_F(CallerTerminal, EveryKeyIsOneKeyAtTheMenuAndAtAPause) {
  struct Key {
    const char* name;
    std::string bytes;
  };
  const Key keys[] = {
      {"F1", "\x1bOP"},
      {"F2", "\x1bOQ"},
      {"F3", "\x1bOR"},
      {"F4", "\x1bOS"},
      {"F5", "\x1b[15~"},
      {"F6", "\x1b[17~"},
      {"F7", "\x1b[18~"},
      {"F8", "\x1b[19~"},
      {"F9", "\x1b[20~"},
      {"F10", "\x1b[21~"},
      {"F11", "\x1b[23~"},
      {"F12", "\x1b[24~"},
      {"F1 (VT220, PuTTY)", "\x1b[11~"},
      {"F1 (Linux console)", "\x1b[[A"},
      {"shift+F1", "\x1b[1;2P"},
      {"ctrl+F5", "\x1b[15;5~"},
      {"shift+F12", "\x1b[24;2~"},
      {"page up", "\x1b[5~"},
      {"page down", "\x1b[6~"},
      {"page up (ANSI-BBS)", "\x1b[V"},
      {"page down (ANSI-BBS)", "\x1b[U"},
      {"insert", "\x1b[2~"},
      {"insert (ANSI-BBS)", "\x1b[@"},
      {"delete", "\x1b[3~"},
      {"home", "\x1b[H"},
      {"home (VT220)", "\x1b[1~"},
      {"home (application mode)", "\x1bOH"},
      {"end", "\x1b[F"},
      {"end (VT220)", "\x1b[4~"},
      {"end (ANSI-BBS)", "\x1b[K"},
      {"up", "\x1b[A"},
      {"down", "\x1b[B"},
      {"right", "\x1b[C"},
      {"left", "\x1b[D"},
      {"up (application mode)", "\x1bOA"},
      {"left (application mode)", "\x1bOD"},
      {"ctrl+up", "\x1b[1;5A"},
      {"shift+down", "\x1b[1;2B"},
      {"alt+right", "\x1b[1;3C"},
      {"ctrl+shift+left", "\x1b[1;6D"},
      {"alt+up (ESC-prefixed)", "\x1b\x1b[A"},
      {"shift+tab", "\x1b[Z"},
  };
  ASSERT_EQ(Press("3", kPause), kTviScreen);
  for (const Key& key : keys) {
    EXPECT_EQ(Press(key.bytes, kMenuEnd), kTviLeaves + kMenuAgain) << key.name << " at a pause";
    EXPECT_EQ(Press(key.bytes, kMenuEnd), kMenuAgain) << key.name << " at the menu";
    ASSERT_EQ(Press("3", kPause), kTviScreen) << "after " << key.name;
  }
  EXPECT_EQ(Press("x", kMenuEnd), kTviLeaves + kMenuAgain);
  Quit();
}

// A sequence whose bytes come in separate pieces a moment apart, as a slow
// line or a client that sends each byte as it goes delivers it, is still
// one key.
TEST_F(CallerTerminal, ASequenceInPiecesIsOneKey) {
  for (const std::string& piece : {"\x1b"s, "["s, "1;5"s, "A"s}) {
    SendAll(door.Caller(), piece);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));  // the gap, well inside the wait
  }
  EXPECT_EQ(UnescapeTelnet(ReadUntil(door.Caller(), kMenuEnd, kHangMs)), kMenuAgain);
  EXPECT_EQ(Press("3", kPause), kTviScreen);
  EXPECT_EQ(Press("x", kMenuEnd), kTviLeaves + kMenuAgain);
  Quit();
}

// Enter is one key as clients send it, CR NUL or CR LF, whole or split
// across sends (the second half sent once the first has been acted on);
// a LF alone is a key of its own.
TEST_F(CallerTerminal, EnterIsOneKeyWholeOrSplit) {
  for (const std::string& enter : {"\r\0"s, "\r\n"s}) {
    EXPECT_EQ(Press(enter, kMenuEnd), kMenuAgain) << "whole";
    EXPECT_EQ(Press(enter.substr(0, 1), kMenuEnd), kMenuAgain) << "CR";
    SendAll(door.Caller(), enter.substr(1));
    EXPECT_EQ(Press("3", kPause), kTviScreen) << static_cast<int>(enter[1]) << " after the CR";
    EXPECT_EQ(Press("x", kMenuEnd), kTviLeaves + kMenuAgain);
  }
  EXPECT_EQ(Press("\n", kMenuEnd), kMenuAgain);
  EXPECT_EQ(Press("\n", kMenuEnd), kMenuAgain);
  Quit();
}

// What the caller's terminal holds: the menu at the top at the start of the
// call (below a client's own lines) and after every screen; and after each
// screen's pause key, before the menu, the character sets, the shift state,
// the columns and the attributes as the screen found them, or ASCII and
// none at all where the screen changed them.
TEST_F(CallerTerminal, MenuAtTheTopAndTheTerminalPutBackAfterEveryScreen) {
  ScreenRenderer caller(80, 25);
  caller.EightBit();
  // What a telnet client shows before the board's first byte.
  caller.Feed("Trying 127.0.0.1...\r\nConnected to 127.0.0.1.\r\nEscape character is '^]'.\r\n");
  caller.Feed(firstMenu);
  TerminalPicture picture = caller.Picture(kHangMs);
  ASSERT_TRUE(picture.ok);
  EXPECT_EQ(picture.rows[0], kFirstMenuRow) << "at the start of the call";
  EXPECT_EQ(picture.rows[6], "Selection:");

  struct Screen {
    const char* key;
    const char* name;
    bool setsG1;             // G1 ASCII after it; else as the screen found it
    bool attributesAsFound;  // the screen changed no attribute; else none at all
  };
  const Screen screens[] = {
      {"1", "ANSI", false, false},
      {"2", "VT240", true, false},
      {"3", "TVI-912c", true, true},
      {"4", "ANSI music", false, false},
  };
  for (const Screen& screen : screens) {
    const TerminalState found = caller.State(kHangMs);
    ASSERT_TRUE(found.ok);
    caller.Feed(Press(screen.key, kPause));
    const std::string after = Press("x", kMenuEnd);
    const std::size_t clear = after.find(kClear);
    ASSERT_NE(clear, std::string::npos) << screen.name;
    caller.Feed(after.substr(0, clear + kClear.size()));
    const TerminalState left = caller.State(kHangMs);
    ASSERT_TRUE(left.ok);
    EXPECT_EQ(left.shift, 0) << screen.name;
    EXPECT_EQ(left.g0, 'B') << screen.name;
    EXPECT_EQ(left.g1, screen.setsG1 ? 'B' : found.g1) << screen.name;
    EXPECT_EQ(left.columns, 80) << screen.name;
    EXPECT_EQ(left.attributes, screen.attributesAsFound ? found.attributes : ". . 00000")
        << screen.name;
    caller.Feed(after.substr(clear + kClear.size()));
    picture = caller.Picture(kHangMs);
    ASSERT_TRUE(picture.ok);
    EXPECT_EQ(picture.rows[0], kFirstMenuRow) << "after the " << screen.name << " screen";
    EXPECT_EQ(picture.rows[6], "Selection:") << screen.name;
    for (std::size_t row = 7; row < picture.rows.size(); ++row) {
      EXPECT_EQ(picture.rows[row], "") << screen.name << " row " << row;
    }
  }
  Quit();
}

}  // namespace
