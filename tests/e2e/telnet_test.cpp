// The door on a telnet socket handed over in door32.sys, the way Linux
// boards run doors: the test plays both the board and the caller.
#include <gtest/gtest.h>

#include <string>

#include "support/door_process.h"

namespace {

constexpr int kWaitMs = 5000;
using namespace std::string_literals;

const std::string kWillEchoWillBinary = "\xff\xfb\x01\xff\xfb\x00"s;

const std::string kMenuFirst =
    "\x1b[2J"
    "\x1b[1;37m[\x1b[32m1\x1b[37m] \x1b[36mANSI     Test Suite\r\n"
    "\x1b[37m[\x1b[32m2\x1b[37m] \x1b[36mVT240    Test Suite\r\n"
    "\x1b[37m[\x1b[32m3\x1b[37m] \x1b[36mTVI-912c Test Suite\r\n"
    "\x1b[37m[\x1b[31m4\x1b[37m] \x1b[36mANSI Music\r\n"
    "\x1b[37m[\x1b[32m9\x1b[37m] \x1b[36mQuit\r\n"
    "\x1b[33m\r\n"
    "Selection\x1b[37m:\x1b[36m\r\n";
const std::string kMenuAgain = "\x1b[2J\x1b[37m" + kMenuFirst.substr(11);

const std::string kAnsiScreen =
    "\x1b[20;1HRow 25 Before Clear Screen"
    "Screen Clear Test\x1b[2JScreen Should Be Cleared (note cursor position).\r\n"
    "\x1b[5;1HClear End of Line Test   12345\x1b[5;25H\x1b[K\r\n"
    "Line # 5 Should only read Clear End of Line Test, no numbers\r\n"
    "\x1b[5mBlink\x1b[0m "
    "\x1b[6mRAPID Blink\x1b[0m "
    "\x1b[1mHigh\x1b[0m and \x1b[2mLow\x1b[0m Intensity\r\n"
    "\x1b[3mItalics \x1b[0m \x1b[4mUnderline\x1b[0m "
    "\x1b[7mReverse \x1b[0m"
    "\x1b[=1h 80x40 Column Mode\r\n"
    "Bell \a\r\n"
    "-=:[PAUSE]:=-";

// A door installed with a door32.sys naming the board's end of the pair.
class TelnetDoor {
 public:
  explicit TelnetDoor(int minutes = 60, bool pty = false, int handle = -2)
      : install_("4\nnode\nSysop Name\nTest Board\n") {
    pair_ = MakeLoopbackPair();
    int fd = handle == -2 ? pair_.board : handle;
    install_.WriteFile("node/door32.sys", "2\n" + std::to_string(fd) +
                                              "\n38400\nTest BBS\n7\nReal Name\nHandle\n100\n" +
                                              std::to_string(minutes) + "\n1\n1\n");
    DoorStart start{{"/N1"}};
    start.inheritFd = pair_.board;
    start.pty = pty;
    process_ = std::make_unique<DoorProcess>(install_, start);
  }
  ~TelnetDoor() {
    process_.reset();
    CloseFd(pair_.board);
    CloseFd(pair_.caller);
  }
  int Caller() const { return pair_.caller; }
  int Board() const { return pair_.board; }
  DoorProcess& Process() { return *process_; }
  // The bytes up to and including the first menu.
  std::string ReadToMenu() { return ReadUntil(Caller(), "Selection\x1b[37m:\x1b[36m\r\n", kWaitMs); }
  void CloseCaller() {
    CloseFd(pair_.caller);
    pair_.caller = -1;
  }

 private:
  DoorInstall install_;
  LoopbackPair pair_;
  std::unique_ptr<DoorProcess> process_;
};

TEST(TelnetE2E, AnnouncesOptionsThenMenuThenAnsiScreenThenQuitsLeavingSocketToBoard) {
  TelnetDoor door;
  EXPECT_EQ(door.ReadToMenu(), kWillEchoWillBinary + kMenuFirst);
  SendAll(door.Caller(), "1");
  EXPECT_EQ(ReadUntil(door.Caller(), "-=:[PAUSE]:=-", kWaitMs), kAnsiScreen);
  SendAll(door.Caller(), "x");
  // The pause clears, then the menu (the screen left light grey behind it).
  EXPECT_EQ(ReadUntil(door.Caller(), "Selection\x1b[37m:\x1b[36m\r\n", kWaitMs),
            "\x1b[2J" + kMenuFirst);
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
  door.CloseCaller();
  EXPECT_EQ(door.Process().Wait(1500), 10);
}

TEST(TelnetE2E, TimeUpTextArrivesWholeBeforeTheEnd) {
  TelnetDoor door(0);
  bool closed = false;
  std::string got = ReadFor(door.Caller(), 2000);
  EXPECT_EQ(door.Process().Wait(kWaitMs), 0);
  got += ReadFor(door.Caller(), 200);
  (void)closed;
  const std::string timeUp =
      "S\x1b[1;37morry, time's up!  \x1b[0;37mR\x1b[1;37meturning to BBS ...\r\n\a";
  ASSERT_GE(got.size(), timeUp.size());
  EXPECT_EQ(got.substr(got.size() - timeUp.size()), timeUp);
}

TEST(TelnetE2E, BadHandlesEndWithCarrierLost) {
  for (int handle : {-1, 0}) {  // none, and standard input (/dev/null: not a socket)
    TelnetDoor door(60, false, handle);
    EXPECT_EQ(door.Process().Wait(kWaitMs), 10) << handle;
  }
}

TEST(TelnetE2E, SysopKickSendsTheWholeKickText) {
  TelnetDoor door(60, true);
  door.ReadToMenu();
  door.Process().TypeOnConsole("\x1bk");
  std::string got = ReadFor(door.Caller(), 1500);
  EXPECT_EQ(door.Process().Wait(kWaitMs), 69);
  // From the menu's light cyan: bright to bright needs no bold prefix.
  EXPECT_EQ(got, "\x1b[30m% \x1b[0;37mreturning to bbs \x1b[1;30m%\r\n");
}

TEST(TelnetE2E, SysopHangupClosesTheConnection) {
  TelnetDoor door(60, true);
  door.ReadToMenu();
  door.Process().TypeOnConsole("\x1bh");
  bool closed = false;
  ReadUntilClosed(door.Caller(), kWaitMs, &closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(door.Process().Wait(kWaitMs), 0);
}

TEST(TelnetE2E, ByteFromTheDoorGoesOutDoubled) {
  TelnetDoor door(60, true);
  door.ReadToMenu();
  door.Process().TypeOnConsole("\x1b" "c");  // chat: the caller's keys are echoed
  ReadUntil(door.Caller(), "\r\n\r\n", kWaitMs);
  SendAll(door.Caller(), "\xff\xff");
  std::string echo = ReadUntil(door.Caller(), "\xff\xff", kWaitMs);
  EXPECT_NE(echo.find("\xff\xff"), std::string::npos);
  door.Process().TypeOnConsole("\x1bk");
  EXPECT_EQ(door.Process().Wait(kWaitMs), 69);
}

}  // namespace
