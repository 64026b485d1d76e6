// With nobody watching the console (no local terminal, as boards run
// doors) the model keeps no picture: door output then only has to leave
// what the rest of the door reads from the emulator.  Here the same streams
// go through three feeds, and after every text they must agree:
//   - the reference, AnsiPutChar of one byte after another with the picture;
//   - the door's feed, AnsiWrite of whole texts with the picture (the same
//     picture as the reference, too);
//   - the door's feed without the picture.
// The streams: the benchmarks' art and text, the bytes of the menu and the
// four test screens, and random bytes, each cut into door texts and into
// texts of random lengths, in a full-screen window, in the window the status
// bar leaves, and in a narrow one.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/menu.h"
#include "app/test_screens.h"
#include "bench/ansi_art.h"
#include "support/ansi_feeds.h"
#include "support/door_fixture.h"

namespace {

void ExpectSameAfterEveryText(const std::vector<std::string>& texts) {
  const std::vector<std::string_view> views(texts.begin(), texts.end());
  for (const FeedWindow& window : kFeedWindows) {
    SCOPED_TRACE(window.name);
    constexpr PictureTaken kEvery = PictureTaken::AfterEveryText;
    const FeedReplay reference = ReplayFeed(views, window, Feed::ByteAtATime, kEvery);
    const FeedReplay whole = ReplayFeed(views, window, Feed::Texts, kEvery);
    const FeedReplay tracked = ReplayFeed(views, window, Feed::TextsWithoutPicture, kEvery);
    ASSERT_EQ(reference.views.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      ASSERT_EQ(whole.views[i], reference.views[i]) << "after text " << i;
      ASSERT_EQ(whole.pictures[i], reference.pictures[i]) << "after text " << i;
      ASSERT_EQ(tracked.views[i], reference.views[i]) << "after text " << i;
    }
  }
}

// `stream` as the door writes it: texts of at most 255 characters.
std::vector<std::string> DoorTexts(const std::string& stream) {
  std::vector<std::string> texts;
  for (std::size_t at = 0; at < stream.size(); at += 255) texts.push_back(stream.substr(at, 255));
  return texts;
}

// `stream` cut at random places, so that sequences and runs are cut too.
std::vector<std::string> RandomTexts(const std::string& stream, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> length(1, 300);
  std::vector<std::string> texts;
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t n = length(random);
    texts.push_back(stream.substr(at, n));
    at += n;
  }
  return texts;
}

void ExpectSameForStream(const std::string& stream) {
  {
    SCOPED_TRACE("door texts");
    ExpectSameAfterEveryText(DoorTexts(stream));
  }
  SCOPED_TRACE("random cuts");
  ExpectSameAfterEveryText(RandomTexts(stream, 17));
}

constexpr std::size_t kStreamBytes = 48 * 1024;

TEST(AnsiTracker, ArtStream) { ExpectSameForStream(bench::AnsiArtStream(kStreamBytes)); }

TEST(AnsiTracker, TextStream) { ExpectSameForStream(bench::TextStream(kStreamBytes)); }

// Bytes of any value: mostly text with stray controls, and sequences that
// are cut off, unknown or never end.
TEST(AnsiTracker, RandomBytes) {
  std::mt19937 random(4242);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string stream(kStreamBytes, '\0');
  for (char& c : stream) c = static_cast<char>(byte(random));
  ExpectSameForStream(stream);
}

// Random pieces of what the emulator knows and what it does not: sequences
// with many, empty, long and huge parameters, wrong finals, controls, and
// runs of glyphs long enough to wrap and scroll.
TEST(AnsiTracker, RandomSequences) {
  const std::vector<std::string> pieces = {"\x1b[",
                                           "\x1b",
                                           ";",
                                           "0",
                                           "1",
                                           "5",
                                           "7",
                                           "37",
                                           "44",
                                           "99999",
                                           "m",
                                           "H",
                                           "f",
                                           "A",
                                           "B",
                                           "C",
                                           "D",
                                           "J",
                                           "K",
                                           "s",
                                           "u",
                                           "?",
                                           "l",
                                           "\r",
                                           "\n",
                                           "\b",
                                           "\a",
                                           "\t",
                                           "\f",
                                           "\x1b(B",
                                           "\xdb",
                                           "\xff",
                                           "\0",
                                           "\x0e",
                                           "x",
                                           "[",
                                           "Text ",
                                           "\x1b[0;1;33;44m",
                                           "\x1b[25;80H",
                                           "\x1b[7m",
                                           std::string(90, '#'),
                                           std::string(300, '9'),
                                           "\x1b[;;5;m",
                                           "\x1b[24;1H",
                                           "\x1b[1K"};
  std::mt19937 random(99);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::string stream;
  while (stream.size() < kStreamBytes) stream += pieces[pick(random)];
  ExpectSameForStream(stream);
}

// What the emulator's text path takes apart: colour texts looked up by the bytes
// up to their first "m" (a text that only looks like one must not be taken
// for it), the table of colour texts filled beyond its places, runs and
// sequences across the 64 bytes it looks at together, runs that reach the
// right edge, controls shown as glyphs, and sequences cut by the end of a
// text.  Each piece is fed alone, whole and cut in two at every byte.
const std::string kEsc = "\x1b";
const std::vector<std::pair<const char*, std::string>> kTrackerPieces = {
    {"a zero byte before the m",
     kEsc + "[1m" + kEsc + "[0m" + kEsc + "[1" + std::string(1, '\0') + "mX" + kEsc + "[0m"},
    {"a final before the m", kEsc + "[1Am" + kEsc + "[2;5Hm" + kEsc + "[1;33m" + kEsc + "[1m"},
    {"empty and bare texts", kEsc + "[44m" + kEsc + "[m" + "x" + kEsc + "[;m" + kEsc + "[;;1m"},
    {"eight and more parameter characters", kEsc + "[0;1;33;44m" + kEsc + "[1;33;44;5m!"},
    {"reverse", kEsc + "[34;47m" + kEsc + "[7m" + "r" + kEsc + "[1;7m" + "R" + kEsc + "[0m"},
    {"an ESC as the final", kEsc + "[31" + kEsc + "[32m" + "g" + kEsc + "[" + kEsc + "[m"},
    {"no m within eight bytes", kEsc + "[12345678" + "m" + kEsc + "[1;2;3;4;m"},
    {"a run to the right edge", kEsc + "[1;1H" + std::string(79, 'a') + kEsc + "[31m" + "b"},
    {"runs over the edge", std::string(200, 'c') + "\r" + std::string(81, 'd') + "\n"},
    {"a sequence over 64 bytes", std::string(60, 'e') + kEsc + "[1;35;40m" + std::string(70, 'f')},
    {"controls shown as glyphs", std::string("\x01\x0e\x1c\x7f\xff", 5) + std::string(1, '\0') +
                                     kEsc + "[36m" + "\x0b\x1f" + "\r\n"},
    {"the bottom right corner", kEsc + "[25;80H" + "X" + "\n" + "Y" + kEsc + "[25;79H" + "ZW\r\n"},
    {"line feeds at the bottom", kEsc + "[24;1H" + "\n\n\n" + kEsc + "[33m" + "\r\n\r\nZ"},
    {"other controls", "a\tb\bc\ad\fe" + kEsc + "[5;5H" + "\t" + kEsc + "[1;31m" + "\b\b"},
    {"a cut sequence", "tail" + kEsc + "[1;3"},
    {"a cut escape", "tail" + kEsc},
};

std::string TrackerPieces() {
  std::string stream;
  for (const auto& [name, piece] : kTrackerPieces) stream += piece;
  return stream;
}

TEST(AnsiTracker, Pieces) {
  for (const auto& [name, piece] : kTrackerPieces) {
    SCOPED_TRACE(name);
    ExpectSameAfterEveryText({piece});
    for (std::size_t cut = 1; cut < piece.size(); ++cut)
      ExpectSameAfterEveryText({piece.substr(0, cut), piece.substr(cut)});
  }
}

TEST(AnsiTracker, PiecesTogether) {
  const std::string pieces = TrackerPieces();
  ExpectSameForStream(pieces + pieces + pieces);
}

// More colour texts than the table has places, over and over, so that texts
// meet in one place and push each other out.
TEST(AnsiTracker, ManyColourTexts) {
  std::vector<std::string> colours;
  for (int fg = 30; fg <= 37; ++fg) {
    for (int bg = 40; bg <= 47; ++bg) {
      colours.push_back(std::to_string(fg) + ";" + std::to_string(bg));
      colours.push_back("1;" + std::to_string(fg) + ";" + std::to_string(bg));
      colours.push_back("0;" + std::to_string(fg) + ";" + std::to_string(bg));
    }
  }
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, colours.size() - 1);
  std::uniform_int_distribution<int> run(0, 9);
  std::string stream;
  while (stream.size() < kStreamBytes) {
    stream += kEsc + "[" + colours[pick(random)] + "m";
    stream += std::string(static_cast<std::size_t>(run(random)), '\xdb');
    if (run(random) == 0) stream += "\r\n";
  }
  ExpectSameForStream(stream);
}

class AnsiTrackerScreens : public DoorTest {};

// The menu and the four test screens, as the door sends them.
TEST_F(AnsiTrackerScreens, TestScreens) {
  std::string stream;
  const auto add = [this, &stream](void (*screen)(), const char* keys) {
    line.ClearSent();
    line.PushReceived(keys);
    screen();
    stream += line.Sent();
  };
  add(AnsiTest, "x");  // the key that ends the pause
  add(Vt240Test, "x");
  add(Tvi912Test, "x");
  add(AnsiMusicTest, "x");
  add([] { MainMenu(); }, "a9");  // drawn twice, then quit
  ASSERT_GT(stream.size(), 1000u);
  ExpectSameForStream(stream + stream);
}

}  // namespace
