// The built door on a telnet line that misbehaves: callers who hang up or
// reset the connection in the middle of a screen, a flood of garbage and
// telnet commands, option abuse, and a caller who stops reading.  However
// the line goes, the door ends with its documented code, never by a signal,
// never hangs, and keeps its memory bounded.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/door_process.h"
#include "support/expected_bytes.h"
#include "support/figure.h"
#include "support/flood.h"
#include "support/random.h"
#include "support/telnet_door.h"
#include "support/telnet_peer.h"
#include "support/thread_activity.h"
#include "support/waiting.h"

namespace {

using namespace std::string_literals;

constexpr int kWaitMs = kHangMs;
// A door whose line is gone notices it in its waits on the socket, long
// before the line threads' idle wait or the door's own (up to a minute)
// would end.
constexpr int kExitAfterLossMs = 10000;

using expected::kMenuEnd;
using expected::kPause;

// A field of /proc/<pid>/status in KiB ("VmRSS:", "VmHWM:"), -1 when gone.
long StatusKb(int pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, field.size(), field) == 0) return std::stol(line.substr(field.size()));
  }
  return -1;
}

// A door that only waits wakes for its time-outs (the main thread looks at
// the line every 20 ms while its output is stuck); a thread left polling
// wakes a thousand times a second, and a spinning one is found running.
constexpr long kQuietWakeupsPerSecond = 100;

// Exactly `n` bytes (fewer when the door stops sending within `ms`).
std::string ReadCount(int fd, std::size_t n, int ms) {
  std::string got;
  long long until = NowMs() + ms;
  while (got.size() < n && NowMs() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[4096];
    ssize_t r = recv(fd, buf, std::min(sizeof buf, n - got.size()), MSG_DONTWAIT);
    if (r == 0) break;
    if (r > 0) got.append(buf, static_cast<std::size_t>(r));
  }
  return got;
}

// Reads the caller's side on a thread of its own until stopped, counting
// and dropping what arrives, so the door never blocks on its output.
class Drainer {
 public:
  explicit Drainer(int fd) : fd_(fd), thread_([this] { Run(); }) {}
  ~Drainer() { Stop(); }
  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  long long Bytes() const { return bytes_.load(); }
  long long LastByteMs() const { return last_.load(); }

 private:
  void Run() {
    while (!stop_.load()) {
      std::string got = ReadFor(fd_, 20);
      if (!got.empty()) {
        bytes_ += static_cast<long long>(got.size());
        last_.store(NowMs());
      }
    }
  }
  int fd_;
  std::atomic<bool> stop_{false};
  std::atomic<long long> bytes_{0};
  std::atomic<long long> last_{NowMs()};
  std::thread thread_;
};

// Sends everything, giving up at `deadline` (a door that stopped reading).
bool SendBefore(int fd, const std::string& bytes, long long deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    if (NowMs() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::size_t Count(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++n;
  return n;
}

TEST(FaultsE2E, CallerHangingUpMidScreenEndsWithCode10) {
  // Seeded rounds: the screen, how much of it the caller reads, and whether
  // the connection is closed or reset.
  const char kScreens[] = {'1', '2', '4'};
  long long slowestMs = 0;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    Random random(seed);
    const char key = kScreens[random.Below(3)];
    const std::size_t readBytes = static_cast<std::size_t>(random.Below(700));
    const bool reset = random.Below(2) == 1;
    const bool pty = seed % 2 == 0;  // half the rounds with the sysop watching
    SCOPED_TRACE("seed " + std::to_string(seed) + ": key " + key + ", " +
                 std::to_string(readBytes) + " bytes read, " + (reset ? "reset" : "close") +
                 (pty ? ", console on a pty" : ""));
    TelnetDoor door({.pty = pty});
    const std::string mode = door.Process().ModeBefore();
    ASSERT_TRUE(door.ReachesMenu());
    SendAll(door.Caller(), std::string(1, key));
    ReadCount(door.Caller(), readBytes, 300);
    door.HangUp(reset);
    long long start = NowMs();
    std::optional<int> status = door.Process().Wait(kExitAfterLossMs);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 10) << "(negative: killed by that signal)";
    if (pty) { EXPECT_EQ(TerminalModeOf(door.Process().PtyFd()), mode); }
    slowestMs = std::max(slowestMs, NowMs() - start);
  }
  Figure("slowest_exit_ms", slowestMs);
}

// 32 MiB of telnet noise: random commands and options, about half the
// bytes 255, with a key now and then.  The door filters it all, keeps its
// memory bounded, answers afterwards and leaves no thread busy.
TEST(FaultsE2E, FloodOfCommandsKeepsMemoryBoundedAndTheDoorAnswering) {
  static constexpr std::uint8_t kCommands[] = {240, 241, 242, 243, 244, 245, 246,
                                               247, 248, 249, 250, 253, 254};
  Random random(2024);
  std::string flood;
  flood.reserve(kFloodBytes + 4);
  while (flood.size() < kFloodBytes) {
    std::uint64_t r = random.Next();
    if (r % 1000 == 0) {
      // A key, whole.  Not "9": that would end the door.
      auto key = static_cast<std::uint8_t>(r >> 8);
      if (key == '9') key = '8';
      flood += static_cast<char>(key);
      if (key == 255) flood += '\xff';
      continue;
    }
    std::uint8_t command = kCommands[(r >> 16) % sizeof kCommands];
    flood += '\xff';
    flood += static_cast<char>(command);
    if (command >= 253) flood += static_cast<char>(r >> 24);  // DO / DONT option
  }

  TelnetDoor door;
  ASSERT_TRUE(door.ReachesMenu());
  const int pid = door.Process().Pid();
  const long rssBefore = StatusKb(pid, "VmRSS:");
  long rssPeakDuring = rssBefore;
  long long start = NowMs();
  long long answered = 0;
  {
    Drainer drain(door.Caller());
    const std::size_t kChunk = 1 << 16;
    for (std::size_t at = 0; at < flood.size(); at += kChunk) {
      ASSERT_TRUE(SendBefore(door.Caller(), flood.substr(at, kChunk), start + 60000))
          << "the door stopped taking input after " << at << " bytes";
      if ((at / kChunk) % 16 == 0) rssPeakDuring = std::max(rssPeakDuring, StatusKb(pid, "VmRSS:"));
    }
    // Until the door has worked through the keys: its reader has taken
    // every byte off the socket (the board's end shows what the door's end
    // holds), nothing more comes back, and its threads are found asleep.
    for (;;) {
      const long long back = drain.Bytes();
      const ThreadActivity activity = WatchProcess(pid, 300);
      if (UnreadBytes(door.Board()) == 0 && drain.Bytes() == back &&
          activity.runningLooks * 4 <= activity.samples) {
        break;
      }
      ASSERT_LT(NowMs() - start, 3 * kHangMs) << "the door never settled";
    }
    answered = drain.Bytes();
  }
  const long long floodMs = NowMs() - start;
  const long hwm = StatusKb(pid, "VmHWM:");
  const long rssAfter = StatusKb(pid, "VmRSS:");
  ASSERT_FALSE(door.Process().Wait(0).has_value()) << "the flood ended the door";
#ifdef DOOR_SANITIZED
  // The sanitizers' own bookkeeping grows with the work done; what the
  // door itself keeps must not.
  EXPECT_LT(hwm - rssBefore, 64 * 1024) << "KiB";
#else
  EXPECT_LT(hwm, 64 * 1024) << "KiB";
#endif
  EXPECT_LT(rssPeakDuring - rssBefore, 32 * 1024) << "KiB";
  const ThreadActivity quiet = WatchProcess(pid, 1000);
  EXPECT_TRUE(Blocks(quiet, kQuietWakeupsPerSecond)) << Describe(quiet);

  // Still there for the caller: a key redraws the menu (or leaves a
  // screen), and "9" quits normally.
  SendAll(door.Caller(), "x");
  EXPECT_NE(ReadUntil(door.Caller(), kMenuEnd, kWaitMs).find(kMenuEnd), std::string::npos);
  SendAll(door.Caller(), "9");
  EXPECT_EQ(door.Process().Wait(kWaitMs), 0);
  Figure("flood_bytes", static_cast<long long>(flood.size()));
  Figure("flood_ms", floodMs);
  Figure("bytes_back", answered);
  Figure("rss_before_kib", rssBefore);
  Figure("rss_peak_kib", rssPeakDuring);
  Figure("rss_after_kib", rssAfter);
  Figure("hwm_kib", hwm);
  Figure("quiet_second_wakeups", quiet.wakeups);
}

// The door offers binary transmission (0), echo (1) and suppress-go-ahead
// (3) when the line opens.  A caller's DO of one of them acknowledges the
// offer and is not answered; its DONT then turns the option off, answered
// with WONT.  DO of any other option is refused with WONT, and DONT of an
// option that is off is not answered.
bool Offered(int option) { return option == 0 || option == 1 || option == 3; }

TEST(FaultsE2E, EveryOptionRequestIsAnsweredAndNothingElseComesBack) {
  TelnetDoor door;
  ASSERT_TRUE(door.ReachesMenu());
  std::string requests;
  std::string answers;
  for (int verb : {253, 254}) {  // DO, DONT
    for (int option = 0; option <= 255; ++option) {
      requests += "\xff"s + static_cast<char>(verb) + static_cast<char>(option);
      if ((verb == 253) != Offered(option)) answers += "\xff\xfc"s + static_cast<char>(option);
    }
  }
  SendAll(door.Caller(), requests);
  EXPECT_EQ(ReadUntil(door.Caller(), answers, kWaitMs), answers);
  // No key came of them: the key after them finds the menu and opens its
  // screen, with nothing before it.
  SendAll(door.Caller(), "1");
  EXPECT_EQ(ReadUntil(door.Caller(), kPause, kWaitMs), expected::kAnsiScreen);
  SendAll(door.Caller(), "x9");
  EXPECT_EQ(door.Process().Wait(kWaitMs), 0);
}

TEST(FaultsE2E, WillAndWontVanishWithTheirOptionAndGetNoAnswer) {
  // Every option value, the menu's own keys, ESC and 255 among them: none
  // may reach the door as a key (no redraw, no screen, no quit) and none is
  // answered.
  TelnetDoor door;
  ASSERT_TRUE(door.ReachesMenu());
  std::string requests;
  for (int verb : {251, 252}) {  // WILL, WONT
    for (int option = 0; option <= 255; ++option) {
      requests += "\xff"s + static_cast<char>(verb) + static_cast<char>(option);
    }
  }
  // Still listening: the key after them finds the menu and opens its
  // screen, with nothing before it; leaving the screen draws one menu.
  SendAll(door.Caller(), requests + "1");
  EXPECT_EQ(ReadUntil(door.Caller(), kPause, kWaitMs), expected::kAnsiScreen);
  SendAll(door.Caller(), "x");
  EXPECT_EQ(Count(ReadUntil(door.Caller(), kMenuEnd, kWaitMs), kMenuEnd), 1u);
  SendAll(door.Caller(), "9");
  EXPECT_EQ(door.Process().Wait(kWaitMs), 0);
}

TEST(FaultsE2E, BrokenAndSplitCommandsLeaveTheDoorUsable) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // each in a receive of its own
    std::string answer;               // the bytes that must come back
    std::size_t redraws;              // keys the door saw
  };
  const Case cases[] = {
      // IAC SB without SE: the body is the terminal's, not keys.
      {"subnegotiation without end", {"\xff\xfa\x18\x01"s}, "", 0},
      {"window-size report", {"\xff\xfa\x1f\x00\x39\x00\x19\xff\xf0"s}, "", 0},
      {"end without subnegotiation", {"\xff\xf0"s}, "", 0},
      {"DO cut after IAC", {"\xff"s, "\xfd\x18"s}, "\xff\xfc\x18"s, 0},
      // The acknowledgement of the door's WILL ECHO: no answer, but echo is
      // now on, so the DONT after it is answered.
      {"DO cut before its option", {"\xff\xfd"s, "\x01"s}, "", 0},
      {"DONT cut after IAC", {"\xff"s, "\xfe\x01"s}, "\xff\xfc\x01"s, 0},
      {"doubled 255 cut in two", {"\xff"s, "\xff"s}, "", 1},
      {"command at the very end", {"\xff\xf1"s, "\xff"s, "\xf9"s}, "", 0},
  };
  TelnetDoor door;
  ASSERT_TRUE(door.ReachesMenu());
  // The door's reader has taken every byte sent so far off the socket: all
  // of them reached the door's end (the caller's end holds none unsent)
  // and none waits there (the board's end shows what the door's end holds).
  auto taken = [&] {
    return WaitUntil(
        [&] { return UnsentBytes(door.Caller()) == 0 && UnreadBytes(door.Board()) == 0; }, kWaitMs);
  };
  // After each case: IAC SE (ending a subnegotiation left open, nothing
  // otherwise) and the key that opens the first screen.  Its screen marks
  // the end of what the case brought.
  const std::string marker = "\xff\xf0"s + "1";
  for (const Case& c : cases) {
    for (const std::string& piece : c.pieces) {
      ASSERT_TRUE(taken()) << c.name;  // each piece a receive of its own
      SendAll(door.Caller(), piece);
    }
    ASSERT_TRUE(taken()) << c.name;
    SendAll(door.Caller(), marker);
    std::string got = ReadUntil(door.Caller(), kPause, kWaitMs);
    ASSERT_GE(got.size(), expected::kAnsiScreen.size()) << c.name;
    ASSERT_EQ(got.substr(got.size() - expected::kAnsiScreen.size()), expected::kAnsiScreen)
        << c.name;
    got.erase(got.size() - expected::kAnsiScreen.size());
    EXPECT_EQ(Count(got, kMenuEnd), c.redraws) << c.name;
    for (std::size_t at; (at = got.find(kMenuEnd)) != std::string::npos;) {
      got.erase(0, at + kMenuEnd.size());
    }
    EXPECT_EQ(got, c.answer) << c.name;
    SendAll(door.Caller(), "x");  // back to the menu
    EXPECT_NE(ReadUntil(door.Caller(), kMenuEnd, kWaitMs).find(kMenuEnd), std::string::npos);
  }

  // A long run of doubled 255s: one key for each pair, none lost, none
  // merged.
#ifdef DOOR_SANITIZED
  const std::size_t kPairs = 300;
#else
  const std::size_t kPairs = 2000;
#endif
  std::string run;
  for (std::size_t i = 0; i < kPairs; ++i) run += "\xff\xff";
  // And the door still runs its screens: the screen marks the end of the
  // redraws.
  SendAll(door.Caller(), run + "1");
  const std::string got = ReadUntil(door.Caller(), kPause, kWaitMs);
  EXPECT_EQ(Count(got, kMenuEnd), kPairs);
  EXPECT_NE(got.find("Screen Clear Test"), std::string::npos);
  SendAll(door.Caller(), "x");
  EXPECT_NE(ReadUntil(door.Caller(), kMenuEnd, kWaitMs).find(kMenuEnd), std::string::npos);
  SendAll(door.Caller(), "9");
  EXPECT_EQ(door.Process().Wait(kWaitMs), 0);
}

TEST(FaultsE2E, CallerWhoStopsReadingBlocksTheDoorUntilTheLineGoes) {
  // Each "1" shows a screen and each "x" leaves it: far more than the
  // socket buffers, the send queue and the writer's block hold together.
  const int kCycles = CyclesPastEveryBuffer();
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "close");
    TelnetDoor door({.bufferBytes = 4096});
    ASSERT_TRUE(door.ReachesMenu());
    std::string keys;
    for (int i = 0; i < kCycles; ++i) keys += "1x";
    SendAll(door.Caller(), keys);
    const int pid = door.Process().Pid();
    ASSERT_TRUE(WaitUntilStuck(pid, door.Caller(), kHangMs));
    ASSERT_FALSE(door.Process().Wait(0).has_value());
    // Blocked, not spinning, and not piling the output up in memory.
    const ThreadActivity blocked = WatchProcess(pid, 1000);
    EXPECT_TRUE(Blocks(blocked, kQuietWakeupsPerSecond)) << Describe(blocked);
    const int unread = UnreadBytes(door.Caller());
    EXPECT_LT(unread, kCycles * 500);
    EXPECT_LT(StatusKb(pid, "VmRSS:"), 256 * 1024);
    ASSERT_FALSE(door.Process().Wait(0).has_value());

    door.HangUp(reset);
    long long start = NowMs();
    std::optional<int> status = door.Process().Wait(kExitAfterLossMs);
    ASSERT_TRUE(status.has_value()) << "still running after the caller left";
    EXPECT_EQ(*status, 10);
    Figure(reset ? "exit_after_reset_ms" : "exit_after_close_ms", NowMs() - start);
    Figure("blocked_second_wakeups", blocked.wakeups);
    Figure("unread_at_stall", unread);
  }
}

}  // namespace
