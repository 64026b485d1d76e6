// The door on a telnet socket handed over in door32.sys, the way Linux
// boards run doors: the test plays both the board and the caller.
#include <gtest/gtest.h>

#include <string>

#include "support/door_process.h"
#include "support/expected_bytes.h"
#include "support/telnet_door.h"

namespace {

constexpr int kWaitMs = 5000;
using namespace std::string_literals;
using expected::kAnsiScreen;
using expected::kMenuAgain;
using expected::kMenuEnd;
const std::string& kMenuFirst = expected::kMenu;
const std::string& kWillEchoWillBinary = expected::kTelnetAnnouncements;

TEST(TelnetE2E, AnnouncesOptionsThenMenuThenAnsiScreenThenQuitsLeavingSocketToBoard) {
  TelnetDoor door;
  EXPECT_EQ(door.ReadToMenu(), kWillEchoWillBinary + kMenuFirst);
  SendAll(door.Caller(), "1");
  EXPECT_EQ(ReadUntil(door.Caller(), "-=:[PAUSE]:=-", kWaitMs), kAnsiScreen);
  SendAll(door.Caller(), "x");
  // The pause clears, then the menu (the screen left light grey behind it).
  EXPECT_EQ(ReadUntil(door.Caller(), kMenuEnd, kWaitMs), "\x1b[2J" + kMenuFirst);
  SendAll(door.Caller(), "9");
  EXPECT_EQ(door.Process().Wait(kWaitMs), 0);
  // Nothing more from the door, and the board can go on using the socket.
  SendAll(door.Board(), "back at the board");
  EXPECT_EQ(ReadUntil(door.Caller(), "back at the board", kWaitMs), "back at the board");
}

TEST(TelnetE2E, AnswersOptionRequests) {
  TelnetDoor door;
  door.ReadToMenu();
  SendAll(door.Caller(), "\xff\xfd\x01\xff\xfe\x00\xff\xfd\x1f"s);
  EXPECT_EQ(ReadUntil(door.Caller(), "\xff\xfc\x1f", kWaitMs),
            "\xff\xfb\x01\xff\xfb\x00\xff\xfc\x1f"s);
  SendAll(door.Caller(), "9");
  EXPECT_EQ(door.Process().Wait(kWaitMs), 0);
}

TEST(TelnetE2E, DoubledByteFromCallerIsOneKey) {
  TelnetDoor door;
  door.ReadToMenu();
  SendAll(door.Caller(), "\xff\xff");
  // One key: exactly one redraw, then silence.
  std::string got = ReadFor(door.Caller(), 700);
  EXPECT_EQ(got, kMenuAgain);
  SendAll(door.Caller(), "9");
  EXPECT_EQ(door.Process().Wait(kWaitMs), 0);
}

TEST(TelnetE2E, CallerClosingEndsWithCode10WithinASecond) {
  TelnetDoor door;
  door.ReadToMenu();
  door.HangUp();
  EXPECT_EQ(door.Process().Wait(1500), 10);
}

TEST(TelnetE2E, TimeUpTextArrivesWholeBeforeTheEnd) {
  TelnetDoor door({.minutes = 0});
  bool closed = false;
  std::string got = ReadFor(door.Caller(), 2000);
  EXPECT_EQ(door.Process().Wait(kWaitMs), 0);
  got += ReadFor(door.Caller(), 200);
  (void)closed;
  const std::string& timeUp = expected::kTimeUp;
  ASSERT_GE(got.size(), timeUp.size());
  EXPECT_EQ(got.substr(got.size() - timeUp.size()), timeUp);
}

TEST(TelnetE2E, BadHandlesEndWithCarrierLost) {
  for (int handle : {-1, 0}) {  // none, and standard input (/dev/null: not a socket)
    TelnetDoor door({.handle = handle});
    EXPECT_EQ(door.Process().Wait(kWaitMs), 10) << handle;
  }
}

TEST(TelnetE2E, SysopKickSendsTheWholeKickText) {
  TelnetDoor door({.pty = true});
  door.ReadToMenu();
  door.Process().TypeOnConsole("\x1bk");
  std::string got = ReadFor(door.Caller(), 1500);
  EXPECT_EQ(door.Process().Wait(kWaitMs), 69);
  // From the menu's light cyan: bright to bright needs no bold prefix.
  EXPECT_EQ(got, expected::kKickFromMenu);
}

TEST(TelnetE2E, SysopHangupClosesTheConnection) {
  TelnetDoor door({.pty = true});
  door.ReadToMenu();
  door.Process().TypeOnConsole("\x1bh");
  bool closed = false;
  ReadUntilClosed(door.Caller(), kWaitMs, &closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(door.Process().Wait(kWaitMs), 0);
}

TEST(TelnetE2E, ByteFromTheDoorGoesOutDoubled) {
  TelnetDoor door({.pty = true});
  door.ReadToMenu();
  door.Process().TypeOnConsole("\x1b"
                               "c");  // chat: the caller's keys are echoed
  ReadUntil(door.Caller(), "\r\n\r\n", kWaitMs);
  SendAll(door.Caller(), "\xff\xff");
  std::string echo = ReadUntil(door.Caller(), "\xff\xff", kWaitMs);
  EXPECT_NE(echo.find("\xff\xff"), std::string::npos);
  door.Process().TypeOnConsole("\x1bk");
  EXPECT_EQ(door.Process().Wait(kWaitMs), 69);
}

}  // namespace
