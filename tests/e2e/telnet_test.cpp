// The door on a telnet socket handed over in door32.sys, the way Linux
// boards run doors: the test plays both the board and the caller.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/door_process.h"
#include "support/expected_bytes.h"
#include "support/telnet_door.h"
#include "support/telnet_peer.h"
#include "support/waiting.h"

namespace {

constexpr int kWaitMs = kHangMs;
// A door whose caller has gone notices it in its waits on the socket, long
// before the line threads' idle wait or the door's own (up to a minute)
// would end.
constexpr int kExitAfterLossMs = 10000;
using namespace std::string_literals;
using expected::kAnsiScreen;
using expected::kMenuAgain;
using expected::kMenuEnd;
const std::string& kMenuFirst = expected::kMenu;
const std::string& kAnnouncements = expected::kTelnetAnnouncements;
// Bounds a hang only: every wait below ends at its event.
constexpr int kHangMs = 30000;

constexpr int kWill = 251, kWont = 252, kDo = 253, kDont = 254;
constexpr int kBinary = 0, kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31;

std::string Cmd(int verb, int option) {
  return "\xff"s + static_cast<char>(verb) + static_cast<char>(option);
}

// A request nobody offers, sent after each step: its refusal marks the point
// up to which the door has answered everything it read.  Each step asks
// for another option: one asked for again and again soon goes unanswered.
std::string Probe(int step) { return Cmd(kDo, 99 + step); }
std::string ProbeAnswer(int step) { return Cmd(kWont, 99 + step); }

// TCP_NODELAY of a socket (the board's end shares the door's socket).
bool NoDelay(int fd) {
  int value = -1;
  socklen_t size = sizeof value;
  EXPECT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &size), 0);
  return value != 0;
}

TEST(TelnetE2E, AnnouncesOptionsThenMenuThenAnsiScreenThenQuitsLeavingSocketToBoard) {
  TelnetDoor door;
  EXPECT_EQ(door.ReadToMenu(), kAnnouncements + kMenuFirst);
  SendAll(door.Caller(), "1");
  EXPECT_EQ(ReadUntil(door.Caller(), "-=:[PAUSE]:=-", kWaitMs), kAnsiScreen);
  SendAll(door.Caller(), "x");
  // The pause clears, then the menu (the screen left light grey behind it).
  EXPECT_EQ(ReadUntil(door.Caller(), kMenuEnd, kWaitMs), expected::kClear + kMenuFirst);
  SendAll(door.Caller(), "9");
  EXPECT_EQ(door.Process().Wait(kWaitMs), 0);
  // Nothing more from the door, and the board can go on using the socket.
  SendAll(door.Board(), "back at the board");
  EXPECT_EQ(ReadUntil(door.Caller(), "back at the board", kWaitMs), "back at the board");
}

// The door's side of each option, one step after another on one line, the
// state carried from step to step.  The door has offered echo, binary and
// suppress-go-ahead (WILL) when the steps begin.
TEST(TelnetE2E, NegotiationKeepsEachOptionsStateAndNeverLoops) {
  struct Step {
    const char* what;
    std::string request;
    std::string answer;
  };
  const std::vector<Step> steps = {
      {"DO ECHO acknowledges the offer", Cmd(kDo, kEcho), ""},
      {"DO ECHO again: in force", Cmd(kDo, kEcho), ""},
      {"DONT ECHO turns it off", Cmd(kDont, kEcho), Cmd(kWont, kEcho)},
      {"DONT ECHO again: off already", Cmd(kDont, kEcho), ""},
      {"DO ECHO turns it on again", Cmd(kDo, kEcho), Cmd(kWill, kEcho)},
      {"DONT BINARY refuses the offer", Cmd(kDont, kBinary), ""},
      {"DO BINARY then", Cmd(kDo, kBinary), Cmd(kWill, kBinary)},
      {"DO SGA acknowledges the offer", Cmd(kDo, kSga), ""},
      {"DONT SGA", Cmd(kDont, kSga), Cmd(kWont, kSga)},
      {"DO SGA", Cmd(kDo, kSga), Cmd(kWill, kSga)},
      {"DO NAWS is refused", Cmd(kDo, kNaws), Cmd(kWont, kNaws)},
      {"DO NAWS is refused each time", Cmd(kDo, kNaws), Cmd(kWont, kNaws)},
      {"DONT NAWS: off already", Cmd(kDont, kNaws), ""},
      {"WILL and WONT are not answered", Cmd(kWill, kTtype) + Cmd(kWont, kTtype), ""},
  };
  TelnetDoor door;
  ASSERT_EQ(door.ReadToMenu(), kAnnouncements + kMenuFirst);
  for (const Step& step : steps) {
    const int n = static_cast<int>(&step - steps.data());
    SendAll(door.Caller(), step.request + Probe(n));
    EXPECT_EQ(ReadUntil(door.Caller(), ProbeAnswer(n), kHangMs), step.answer + ProbeAnswer(n))
        << step.what;
  }
  // None of it was a key: the next key is the first the menu sees.
  SendAll(door.Caller(), "x");
  EXPECT_EQ(ReadUntil(door.Caller(), kMenuEnd, kHangMs), kMenuAgain);
  SendAll(door.Caller(), "9");
  EXPECT_EQ(door.Process().Wait(kHangMs), 0);
}

// A caller's client that acknowledges whatever it is told (DO for every
// WILL, DONT for every WONT) and starts by turning options off and on, as
// busybox telnet answers WILL BINARY with DONT BINARY.  The exchange must
// end after a round or two, not go on for the whole call.
TEST(TelnetE2E, AnAcknowledgingPeerFallsSilentWithinAFewExchanges) {
  TelnetDoor door;
  ASSERT_EQ(door.ReadToMenu(), kAnnouncements + kMenuFirst);
  std::string reply = Cmd(kDo, kEcho) + Cmd(kDont, kBinary) + Cmd(kDo, kSga) + Cmd(kDont, kEcho) +
                      Cmd(kDo, kBinary) + Cmd(kDont, kSga) + Cmd(kDo, kNaws);
  int exchanges = 0;
  while (!reply.empty() && exchanges < 10) {
    ++exchanges;
    SendAll(door.Caller(), reply + Probe(exchanges));
    const std::string got = ReadUntil(door.Caller(), ProbeAnswer(exchanges), kHangMs);
    ASSERT_GE(got.size(), ProbeAnswer(exchanges).size()) << "no answer to the probe";
    const std::string commands = got.substr(0, got.size() - ProbeAnswer(exchanges).size());
    ASSERT_EQ(commands.size() % 3, 0u);
    reply.clear();
    for (std::size_t i = 0; i < commands.size(); i += 3) {
      const int verb = static_cast<unsigned char>(commands[i + 1]);
      if (verb == kWill) reply += Cmd(kDo, commands[i + 2]);
      if (verb == kWont) reply += Cmd(kDont, commands[i + 2]);
    }
  }
  EXPECT_LE(exchanges, 2);
  SendAll(door.Caller(), "9");
  EXPECT_EQ(door.Process().Wait(kHangMs), 0);
}

// A client that acknowledges acknowledgements and then turns echo off and
// on (IAC DONT ECHO, IAC DO ECHO): each WONT and WILL the door answers with
// comes back as DONT and DO, a new request, for as long as the call lasts
// unless the door stops answering.  It must fall silent within a few
// rounds, after a few dozen bytes, and go on serving keys.
TEST(TelnetE2E, APeerThatAcknowledgesAcknowledgementsIsHeldAndTheDoorGoesOn) {
  TelnetDoor door;
  ASSERT_EQ(door.ReadToMenu(), kAnnouncements + kMenuFirst);
  TelnetPeer caller(DuplicateDescriptor(door.Caller()));
  const Acknowledged a = AcknowledgeEverything(caller, kAnnouncements,
                                               Cmd(kDont, kEcho) + Cmd(kDo, kEcho), 50, kHangMs);
  EXPECT_TRUE(a.quiet) << a.rounds << " rounds, " << a.commandBytes << " bytes of commands";
  EXPECT_LE(a.commandBytes, 90u);
  ASSERT_TRUE(caller.Send("x"));
  EXPECT_EQ(caller.ReadUntil(kMenuEnd, kHangMs), kMenuAgain);
  ASSERT_TRUE(caller.Send("9"));
  EXPECT_EQ(door.Process().Wait(kHangMs), 0);
}

// A subnegotiation far longer than any real one, with a "9" deep inside its
// body: the body is the terminal's, so the door must not quit on it.
TEST(TelnetE2E, AKeyInsideALongSubnegotiationIsNoKey) {
  TelnetDoor door;
  ASSERT_TRUE(door.ReachesMenu());
  SendAll(door.Caller(), "\xff\xfa\x1f"s + std::string(600, '\0') + "9\xff\xf0"s + "x");
  EXPECT_EQ(ReadUntil(door.Caller(), kMenuEnd, kHangMs), kMenuAgain);
  SendAll(door.Caller(), "9");
  EXPECT_EQ(door.Process().Wait(kHangMs), 0);
}

// While the door has the socket, small sends leave at once; at every end
// the board gets its own TCP_NODELAY back.
TEST(TelnetE2E, NoDelayIsOnForTheSessionAndTheBoardsValueComesBack) {
  enum class End { Quit, TimeUp, Kick, HangUp, Signal };
  struct Case {
    bool board;
    End end;
    int code;
  };
  const Case cases[] = {
      {false, End::Quit, 0},     {true, End::Quit, 0},     {false, End::TimeUp, 0},
      {false, End::Kick, 69},    {false, End::HangUp, 10}, {true, End::HangUp, 10},
      {false, End::Signal, 143},
  };
  for (const Case& c : cases) {
    const int row = static_cast<int>(&c - cases);
    TelnetDoor door({.minutes = c.end == End::TimeUp ? 0 : 60,
                     .pty = c.end == End::Kick,
                     .boardNoDelay = c.board});
    if (c.end != End::TimeUp) {
      ASSERT_TRUE(door.ReachesMenu()) << row;
      EXPECT_TRUE(NoDelay(door.Board())) << row;
    }
    switch (c.end) {
      case End::Quit: SendAll(door.Caller(), "9"); break;
      case End::TimeUp: break;
      case End::Kick: door.Process().TypeOnConsole("\x1bk"); break;
      case End::HangUp: door.HangUp(); break;
      case End::Signal: door.Process().Signal(SIGTERM); break;
    }
    EXPECT_EQ(door.Process().Wait(kHangMs), c.code) << row;
    EXPECT_EQ(NoDelay(door.Board()), c.board) << row;
  }
}

TEST(TelnetE2E, DoubledByteFromCallerIsOneKey) {
  TelnetDoor door;
  door.ReadToMenu();
  // One key: exactly one redraw, then the screen of the key after it.
  SendAll(door.Caller(), "\xff\xff"
                         "1");
  EXPECT_EQ(ReadUntil(door.Caller(), expected::kPause, kWaitMs), kMenuAgain + kAnsiScreen);
  SendAll(door.Caller(), "x9");
  EXPECT_EQ(door.Process().Wait(kWaitMs), 0);
}

TEST(TelnetE2E, CallerClosingEndsWithCode10) {
  TelnetDoor door;
  door.ReadToMenu();
  door.HangUp();
  EXPECT_EQ(door.Process().Wait(kExitAfterLossMs), 10);
}

TEST(TelnetE2E, TimeUpTextArrivesWholeBeforeTheEnd) {
  TelnetDoor door({.minutes = 0});
  EXPECT_EQ(door.Process().Wait(kWaitMs), 0);
  const std::string got = door.RestAfterExit();
  const std::string& timeUp = expected::kTimeUp;
  ASSERT_GE(got.size(), timeUp.size());
  EXPECT_EQ(got.substr(got.size() - timeUp.size()), timeUp);
}

TEST(TelnetE2E, SysopKickSendsTheWholeKickText) {
  TelnetDoor door({.pty = true});
  door.ReadToMenu();
  door.Process().TypeOnConsole("\x1bk");
  EXPECT_EQ(door.Process().Wait(kWaitMs), 69);
  const std::string got = door.RestAfterExit();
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
