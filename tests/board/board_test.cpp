// The built door as a board on this machine starts it for a telnet caller:
// door32.sys names the socket the door inherits.  On Windows this is how
// every telnet board runs a door (the Windows counterparts of the POSIX
// end-to-end tests); it holds on POSIX as well.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/board_door.h"
#include "support/expected_bytes.h"

namespace {

using expected::kAnsiScreen;
using expected::kMenu;
using expected::kMenuEnd;
using expected::kPause;
using expected::kTelnetAnnouncements;

TEST(BoardE2E, MenuAScreenThenQuitLeavesTheSocketToTheBoard) {
  BoardDoor door;
  ASSERT_TRUE(door.Started());
  EXPECT_EQ(door.Caller().ReadUntil(kMenuEnd), kTelnetAnnouncements + kMenu);
  ASSERT_TRUE(door.Caller().Send("1"));
  EXPECT_EQ(door.Caller().ReadUntil(kPause), kAnsiScreen);
  ASSERT_TRUE(door.Caller().Send("x"));
  EXPECT_EQ(door.Caller().ReadUntil(kMenuEnd), expected::kClear + kMenu);
  ASSERT_TRUE(door.Caller().Send("9"));
  EXPECT_EQ(door.Wait(), 0) << door.Output();
  // The board goes on with the caller on the same connection, both ways.
  ASSERT_TRUE(door.Board().Send("back at the board"));
  EXPECT_EQ(door.Caller().ReadUntil("back at the board"), "back at the board");
  ASSERT_TRUE(door.Caller().Send("and the caller too"));
  EXPECT_EQ(door.Board().ReadUntil("and the caller too"), "and the caller too");
}

TEST(BoardE2E, CallerHangingUpEndsWithCode10) {
  BoardDoor door;
  ASSERT_TRUE(door.Started());
  door.Caller().ReadUntil(kMenuEnd);
  door.Caller().Close();
  EXPECT_EQ(door.Wait(), 10) << door.Output();
}

TEST(BoardE2E, TimeUpTextArrivesWholeBeforeTheEnd) {
  BoardDoor door({.minutes = 0});
  ASSERT_TRUE(door.Started());
  const std::string got = door.Caller().ReadUntil(expected::kTimeUp);
  EXPECT_EQ(door.Wait(), 0) << door.Output();
  ASSERT_GE(got.size(), expected::kTimeUp.size());
  EXPECT_EQ(got.substr(got.size() - expected::kTimeUp.size()), expected::kTimeUp);
}

// A handle that names no socket (none at all, one that is not open, or
// one that is no socket: the door's standard input) is a board's mistake,
// not a caller who hung up: the line start-up's message and code, and what
// was wrong.
TEST(BoardE2E, BadHandlesAreRefusedSayingWhatIsWrong) {
  struct Case {
    std::int64_t handle;
    std::string says;
  };
  const Case cases[] = {
      {-1, "door32.sys names no socket (handle -1): a board that runs doors on standard "
           "input/output needs /S"},
      {0, "handle 0 on line 2 of door32.sys is not an open socket"},
      {99, "handle 99 on line 2 of door32.sys is not an open socket"},
  };
  for (const Case& c : cases) {
    BoardDoor door({.handle = c.handle});
    ASSERT_TRUE(door.Started());
    EXPECT_EQ(door.Wait(), 5) << c.handle << "\n" << door.Output();
    EXPECT_NE(door.Output().find("% error initializing fossil driver!"), std::string::npos)
        << door.Output();
    EXPECT_NE(door.Output().find(c.says), std::string::npos) << door.Output();
  }
}

TEST(BoardE2E, StartUpFailuresEndWithTheirCodesAndSayWhy) {
  struct Case {
    BoardDoorSetup setup;
    int code;
    std::string says;
  };
  const Case cases[] = {
      {{.writeConfig = false}, 1, "unable to find"},
      {{.writeDropFile = false}, 4, "unable to find"},
  };
  for (const Case& c : cases) {
    BoardDoor door(c.setup);
    ASSERT_TRUE(door.Started());
    EXPECT_EQ(door.Wait(), c.code) << door.Output();
    EXPECT_NE(door.Output().find(c.says), std::string::npos) << door.Output();
  }
}

// A drop-file directory deeper than Windows' old limit of 260 characters,
// named as such paths are (on Windows "\\?\" and the whole path) and
// without a separator at its end: the door adds the system's own separator
// and finds door32.sys there; when the file is missing, the message names
// it with that separator.
TEST(BoardE2E, ALongDropDirectoryWithoutItsSeparator) {
  std::string node;
  for (char c = 'a'; c < 'f'; ++c)
    node += std::string(node.empty() ? "" : "/") + std::string(50, c);
  const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
  {
    BoardDoor door({.node = node, .longPath = true});
    ASSERT_TRUE(door.Started());
    EXPECT_NE(door.Caller().ReadUntil(kMenuEnd).find(kMenu), std::string::npos) << door.Output();
    door.Caller().Send("9");
    EXPECT_EQ(door.Wait(), 0) << door.Output();
  }
  BoardDoor door({.writeDropFile = false, .node = node, .longPath = true});
  ASSERT_TRUE(door.Started());
  EXPECT_EQ(door.Wait(), 4);
  EXPECT_NE(door.Output().find(std::string(50, 'e') + separator + "DOOR32.SYS"), std::string::npos)
      << door.Output();
}

}  // namespace
