// The tests' screen renderer: one emulator process fed a stream in pieces,
// a picture whenever asked, and a size that can change mid-stream.
#include "support/screen_renderer.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <string>

#include "support/door_process.h"
#include "support/waiting.h"

namespace {

TEST(ScreenRenderer, PiecesCutAnywhereGiveTheSamePicture) {
  // A colour sequence and a UTF-8 box character, cut inside both.
  const std::string stream = "\x1b[1;31mred\x1b[0m \xe2\x94\x82 plain\r\nnext";
  ScreenRenderer whole(20, 3);
  whole.Feed(stream);
  const TerminalPicture expected = whole.Picture(kHangMs);
  ASSERT_TRUE(expected.ok);
  EXPECT_EQ(expected.rows[0], "red \u2502 plain");
  EXPECT_EQ(expected.rows[1], "next");
  EXPECT_EQ(expected.Foreground(0, 0), '9');  // bold red shows bright
  EXPECT_EQ(expected.Foreground(4, 0), '.');
  EXPECT_EQ(expected.cursorColumn, 4);
  EXPECT_EQ(expected.cursorRow, 1);
  ScreenRenderer pieces(20, 3);  // one emulator for every cut
  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    pieces.Reset(20, 3);
    pieces.Feed(stream.substr(0, cut));
    ASSERT_TRUE(pieces.Picture(kHangMs).ok) << cut;  // a look between the pieces
    pieces.Feed(stream.substr(cut));
    const TerminalPicture got = pieces.Picture(kHangMs);
    EXPECT_EQ(got.rows, expected.rows) << "cut at " << cut;
    EXPECT_EQ(got.colours, expected.colours) << "cut at " << cut;
  }
}

TEST(ScreenRenderer, ResizeChangesTheSizeFromThatPointOn) {
  ScreenRenderer screen(10, 4);
  screen.Feed("0123456789\x1b[4;1Hbottom");
  screen.Resize(6, 2);
  TerminalPicture small = screen.Picture(kHangMs);
  ASSERT_TRUE(small.ok);
  ASSERT_EQ(small.rows.size(), 2u);
  ASSERT_EQ(small.colours[0].size(), 12u);  // two codes a cell
  EXPECT_EQ(small.rows[0].size(), 6u) << small.rows[0];
  // Bytes after the resize are laid out on the new size: the line wraps
  // at its sixth column.
  screen.Feed("\x1b[2J\x1b[1;1Habcdefgh");
  small = screen.Picture(kHangMs);
  ASSERT_TRUE(small.ok);
  EXPECT_EQ(small.rows[0], "abcdef");
  EXPECT_EQ(small.rows[1], "gh");
  screen.Resize(12, 3);
  const TerminalPicture large = screen.Picture(kHangMs);
  ASSERT_TRUE(large.ok);
  EXPECT_EQ(large.rows.size(), 3u);
  EXPECT_EQ(large.colours[0].size(), 24u);
}

TEST(ScreenRenderer, ResetStartsABlankScreen) {
  ScreenRenderer screen(8, 2);
  screen.Feed("left");
  screen.Reset(5, 3);
  const TerminalPicture p = screen.Picture(kHangMs);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.rows, std::vector<std::string>(3, ""));
  EXPECT_EQ(RenderTerminal("one-off", 10, 2).rows[0], "one-off");
}

// As a VT terminal in its 8-bit mode: the sets, the shift state, the
// columns and the attributes are kept and told, and line drawing shows.
TEST(ScreenRenderer, EightBitStreamKeepsSetsShiftColumnsAndAttributes) {
  ScreenRenderer screen(80, 3);
  screen.EightBit();
  TerminalState state = screen.State(kHangMs);
  ASSERT_TRUE(state.ok);
  EXPECT_EQ(state.shift, 0);
  EXPECT_EQ(state.g0, 'B');
  EXPECT_EQ(state.columns, 80);
  EXPECT_EQ(state.attributes, ". . 00000");
  screen.Feed("\x1b(0q\x1b(Bq\x1b)0\x0eq\x0f\xe9\x1b[?3h\x1b[1;4;33;44m");
  state = screen.State(kHangMs);
  ASSERT_TRUE(state.ok);
  EXPECT_EQ(state.shift, 0);
  EXPECT_EQ(state.g0, 'B');
  EXPECT_EQ(state.g1, '0');
  EXPECT_EQ(state.columns, 132);
  EXPECT_EQ(state.attributes, "3 4 10100");
  screen.Feed("\x0e\x1b(0");
  state = screen.State(kHangMs);
  EXPECT_EQ(state.shift, 1);
  EXPECT_EQ(state.g0, '0');
  screen.Reset(80, 3);
  screen.EightBit();
  screen.Feed("\x1b(0q\x1b(Bq\x1b)0\x0eq\x0f\xe9");
  const TerminalPicture p = screen.Picture(kHangMs);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.rows[0], "\u2500q\u2500\u00e9");  // a byte above 0x7F is one character
}

// The door's console follows the sysop's window: the pty reports the new
// size to the door, and the picture is rendered at it.
TEST(ScreenRenderer, DoorConsoleResizeReachesThePtyAndThePicture) {
  DoorInstall install("4\n/tmp\nSysop Name\nTest Board\n");
  DoorStart start({"/L"});
  start.pty = true;
  start.ptyColumns = 80;
  start.ptyRows = 25;
  DoorProcess door(install, start);
  ASSERT_TRUE(door.ConsoleShows("enter", kHangMs)) << door.ConsoleOutput();
  door.Resize(100, 30);
  winsize ws{};
  ASSERT_EQ(ioctl(door.PtyFd(), TIOCGWINSZ, &ws), 0);
  EXPECT_EQ(ws.ws_col, 100);
  EXPECT_EQ(ws.ws_row, 30);
  const TerminalPicture p = door.ConsolePicture();
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.rows.size(), 30u);
  EXPECT_EQ(p.colours[0].size(), 200u);
  EXPECT_TRUE(p.Shows("enter")) << "what was drawn before the resize stays";
}

}  // namespace
