// Nothing the door queues for the caller is lost: every byte of a long
// output reaches the caller whole and in order, and the text of every
// ending (time up, inactivity, the sysop's kick, quitting) arrives complete
// before the door leaves the connection to the board.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "comm/dispatch.h"
#include "door/door_init.h"
#include "door/io/input.h"
#include "door/io/output.h"
#include "door/records.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "screen/console/model.h"
#include "screen/presenter/presenter.h"
#include "support/door_process.h"
#include "support/expected_bytes.h"
#include "support/figure.h"
#include "support/flood.h"
#include "support/random.h"
#include "support/telnet_door.h"
#include "support/telnet_peer.h"
#include "support/waiting.h"

namespace {

using namespace std::string_literals;

constexpr int kWaitMs = kHangMs;

// SHA-256 (FIPS 180-4), fed in pieces.
class Sha256 {
 public:
  void Add(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      block_[used_++] = data[i];
      if (used_ == 64) {
        Compress();
        used_ = 0;
      }
    }
    length_ += size;
  }
  void Add(const std::string& s) { Add(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }
  std::string HexDigest() {
    const std::uint64_t bits = length_ * 8;
    const std::uint8_t one = 0x80;
    const std::uint8_t zero = 0;
    Add(&one, 1);
    while (used_ != 56) Add(&zero, 1);
    for (int i = 7; i >= 0; --i) {
      const auto b = static_cast<std::uint8_t>(bits >> (i * 8));
      Add(&b, 1);
    }
    std::string hex;
    char buf[9];
    for (std::uint32_t h : h_) {
      std::snprintf(buf, sizeof buf, "%08x", h);
      hex += buf;
    }
    return hex;
  }

 private:
  static std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
  void Compress() {
    static constexpr std::uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
      w[i] = static_cast<std::uint32_t>(block_[i * 4]) << 24 |
             static_cast<std::uint32_t>(block_[i * 4 + 1]) << 16 |
             static_cast<std::uint32_t>(block_[i * 4 + 2]) << 8 | block_[i * 4 + 3];
    }
    for (int i = 16; i < 64; ++i) {
      std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6],
                  h = h_[7];
    for (int i = 0; i < 64; ++i) {
      std::uint32_t t1 =
          h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      std::uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h_[0] += a, h_[1] += b, h_[2] += c, h_[3] += d, h_[4] += e, h_[5] += f, h_[6] += g, h_[7] += h;
  }

  std::array<std::uint32_t, 8> h_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::uint8_t block_[64] = {};
  std::size_t used_ = 0;
  std::uint64_t length_ = 0;
};

TEST(NothingLostE2E, Sha256MatchesKnownDigests) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& [text, digest] : cases) {
    Sha256 sha;
    sha.Add(text);
    EXPECT_EQ(sha.HexDigest(), digest) << text;
  }
}

// The caller's side of the telnet rules, kept across reads: 255 255 is one
// byte 255, IAC WILL/WONT/DO/DONT x and any other IAC pair vanish.
class CallerUnescape {
 public:
  // Appends the data bytes of `wire` to `out`.
  void Feed(const char* wire, std::size_t n, std::string& out) {
    for (std::size_t i = 0; i < n; ++i) {
      const auto b = static_cast<std::uint8_t>(wire[i]);
      switch (state_) {
        case State::Data:
          if (b == 255) {
            state_ = State::Command;
          } else {
            out.push_back(wire[i]);
          }
          break;
        case State::Command:
          if (b == 255) {
            out.push_back(wire[i]);
            state_ = State::Data;
          } else {
            state_ = b >= 251 && b <= 254 ? State::Option : State::Data;
          }
          break;
        case State::Option: state_ = State::Data; break;
      }
    }
  }

 private:
  enum class State { Data, Command, Option };
  State state_ = State::Data;
};

TEST(NothingLostE2E, EveryQueuedByteReachesTheCallerInOrder) {
  auto [board, caller] = MakeLoopbackPair(0);
  DoorSession = TDoorSession{};
  ConsoleResetModel();
  CommCreate(kTelnetLine);
  CommOpenHandle(platform::LineHandleFromNumber(board));
  ASSERT_NE(ActiveComm, nullptr);
  ASSERT_FALSE(ActiveComm->InitFailed) << ActiveComm->ErrorText;

  // The caller: reads, undoes the telnet escaping and hashes as it goes.
  std::atomic<long long> received{0};
  std::atomic<bool> stop{false};
  Sha256 callerSha;
  std::thread reader([&] {
    CallerUnescape unescape;
    std::string data;
    char buf[65536];
    while (!stop.load()) {
      pollfd p{caller, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      ssize_t n = recv(caller, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) continue;
      data.clear();
      unescape.Feed(buf, static_cast<std::size_t>(n), data);
      callerSha.Add(data);
      received += static_cast<long long>(data.size());
    }
  });

  // The door: door texts of 1 to 255 bytes, one after another.
  Random random(7);
  Sha256 doorSha;
  std::string text;
  long long start = NowMs();
  std::size_t queued = 0;
  while (queued < kFloodBytes) {
    const std::uint64_t r = random.Next();
    text.resize(static_cast<std::size_t>(1 + r % 255));
    for (char& c : text) {
      const std::uint64_t v = random.Next();
      c = static_cast<char>(v % 4 == 0 ? 255 : (v >> 8) & 0xFF);
    }
    doorSha.Add(text);
    DoorWrite(text);
    queued += text.size();
  }
  EXPECT_TRUE(ActiveComm->DrainOutput(kHangMs));
  long long until = NowMs() + kHangMs;
  while (received.load() < static_cast<long long>(queued) && NowMs() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The line has sent everything it was given: nothing more can come.
  stop.store(true);
  reader.join();
  const long long ms = NowMs() - start;

  EXPECT_EQ(received.load(), static_cast<long long>(queued));
  EXPECT_EQ(callerSha.HexDigest(), doorSha.HexDigest());
  CommInstallForTest(nullptr, kLocalLine);
  CloseFd(board);
  CloseFd(caller);
  Figure("bytes", static_cast<long long>(queued));
  Figure("ms", ms);
}

using expected::kAnsiScreen;
const std::string& kMenuFirst = expected::kMenu;

// Everything a caller sees for `cycles` of "1" (the screen) and "x" (back
// to the menu).
std::string Cycles(int cycles) {
  std::string all = kMenuFirst;
  for (int i = 0; i < cycles; ++i) all += kAnsiScreen + expected::kClear + kMenuFirst;
  return all;
}

const std::string& kAnnouncements = expected::kTelnetAnnouncements;

TEST(NothingLostE2E, TimeUpTextIsWholeAtTheCallerWhenTheDoorHasGone) {
  TelnetDoor door({.minutes = 0});
  // The caller reads nothing until the door has ended.
  EXPECT_EQ(door.Process().Wait(kWaitMs), 0);
  const std::string got = UnescapeTelnet(door.RestAfterExit());
  const std::string timeUp =
      "S\x1b[1;37morry, time's up!  \x1b[0;37mR\x1b[1;37meturning to BBS ...\r\n\a";
  ASSERT_GE(got.size(), timeUp.size());
  EXPECT_EQ(got.substr(got.size() - timeUp.size()), timeUp);
}

TEST(NothingLostE2E, QuitAfterABacklogDeliversEveryScreenFirst) {
  struct Case {
    const char* name;
    int bufferBytes;
    int cycles;
    bool readAfterEnd;  // the caller reads after the door ended, or once it is stuck
  };
  const Case cases[] = {
      {"fits the socket: read after the end", 0, 20, true},
      {"backlog past every buffer", 4096, CyclesPastEveryBuffer(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TelnetDoor door({.bufferBytes = c.bufferBytes});
    std::string keys;
    for (int i = 0; i < c.cycles; ++i) keys += "1x";
    SendAll(door.Caller(), keys + "9");
    long long start = NowMs();
    std::string wire;
    if (c.readAfterEnd) {
      EXPECT_EQ(door.Process().Wait(kWaitMs), 0);
      wire = door.RestAfterExit();
    } else {
      ASSERT_TRUE(WaitUntilStuck(door.Process().Pid(), door.Caller(), kHangMs));
      EXPECT_FALSE(door.Process().Wait(0).has_value()) << "ended before its output was taken";
      wire = door.ReadUntilExit();
      EXPECT_EQ(door.Process().Wait(kWaitMs), 0);
    }
    EXPECT_TRUE(wire.compare(0, kAnnouncements.size(), kAnnouncements) == 0);
    const std::string got = UnescapeTelnet(wire);
    const std::string want = Cycles(c.cycles);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want)
        << "first difference at byte "
        << std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin();
    Figure(std::string("quit_bytes_") + std::to_string(c.cycles),
           static_cast<long long>(got.size()));
    Figure(std::string("quit_ms_") + std::to_string(c.cycles), NowMs() - start);
  }
}

TEST(NothingLostE2E, KickTextFollowsTheWholeBacklog) {
  // The caller has asked for many screens and reads nothing while the
  // sysop presses alt-K; once the caller reads, every screen arrives, then
  // the kick text, then the door is gone.
  const int kCycles = CyclesPastEveryBuffer();
  TelnetDoor door({.pty = true, .bufferBytes = 4096});
  const std::string mode = door.Process().ModeBefore();
  ASSERT_TRUE(door.Process().ConsoleShows("Selection", kWaitMs));
  std::string keys;
  for (int i = 0; i < kCycles; ++i) keys += "1x";
  SendAll(door.Caller(), keys);
  ASSERT_TRUE(WaitUntilStuck(door.Process().Pid(), door.Caller(), kHangMs));
  door.Process().TypeOnConsole("\x1bk");
  // Stuck on the line, the door cannot end before the caller reads.
  EXPECT_FALSE(door.Process().Wait(0).has_value());
  const std::string got = UnescapeTelnet(door.ReadUntilExit());
  EXPECT_EQ(door.Process().Wait(kWaitMs), 69);
  EXPECT_EQ(TerminalModeOf(door.Process().PtyFd()), mode);

  // Which screen the kick lands on depends on when the door reads its next
  // key; before it, only whole steps of the backlog.
  const std::string& kick = expected::kKickFromMenu;
  const std::string kickAtPause = "\x1b[1;30m% \x1b[0;37mreturning to bbs \x1b[1;30m%\r\n";
  std::size_t at = got.rfind("% ");
  ASSERT_NE(at, std::string::npos) << "no kick text";
  at = got.rfind("\x1b[", at);
  ASSERT_NE(at, std::string::npos);
  const std::string tail = got.substr(at);
  EXPECT_TRUE(tail == kick || tail == kickAtPause) << tail;
  const std::string before = got.substr(0, at);
  const std::string all = Cycles(kCycles);
  EXPECT_EQ(all.compare(0, before.size(), before), 0) << "the backlog arrived damaged";
  EXPECT_GE(before.size(), 32768u) << "the backlog was not queued";
  Figure("kick_backlog_bytes", static_cast<long long>(before.size()));
}

// Inactivity takes minutes on a real clock: here the door's own input wait
// runs in a child process with a settable clock and a real telnet line, and
// the caller's side (this process) reads what arrived.
TEST(NothingLostE2E, InactivityTextArrivesWholeBeforeTheEnd) {
  GTEST_FLAG_SET(death_test_style, "fast");
  auto [board, caller] = MakeLoopbackPair(0);
  EXPECT_EXIT(
      {
        ConsoleInit(true);
        DoorSettings = TDoorSettings{};
        StoreDoorDefaults();
        DoorSettings.DropType = DropDoor32;  // the board's socket: left open
        CallerInfo = TCallerInfo{};
        CallerInfo.TimeLimit = 60;
        DoorSession = TDoorSession{};
        DoorSession.LineOpen = true;
        ConsoleResetModel();
        platform::SetTestClock({12, 0, 0, 0});
        DoorSession.StartTime = platform::LocalTimeNow();
        DoorSession.LastKeyTime = platform::LocalTimeNow();
        DoorSession.LastShownMinutes = 60;
        CommCreate(kTelnetLine);
        CommOpenHandle(platform::LineHandleFromNumber(board));
        platform::RegisterExitProc(DoorExit);
        platform::SetTestClock({12, 5, 0, 0});
        DoorReadKey();
        std::_Exit(99);  // not reached: the wait ends the session
      },
      ::testing::ExitedWithCode(0), "");
  const std::string got = ReadRestAfterExit(caller, board, kHangMs);
  const std::string inactivity =
      "% \x1b[32mi\x1b[1;32mnactivity \x1b[0;32mt\x1b[1;32mimeout, returning to bbs ...\r\n\a";
  EXPECT_EQ(got, kAnnouncements + inactivity);
  CloseFd(board);
  CloseFd(caller);
}

}  // namespace
