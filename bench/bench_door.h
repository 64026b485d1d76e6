#pragma once
// The built door for the benchmark programs, started the way a Linux board
// starts it for a telnet caller (tests/posix/support/telnet_door: its own
// install with ansi.cfg, a door32.sys naming the board's end of a loopback
// TCP pair, no terminal).  The board's end is left as boards leave it,
// with Nagle's algorithm on (the door turns it off for its session); the
// caller's end sends at once, as telnet clients usually set it.  The bench program plays the
// caller; here are also the timed reads its figures come from.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/door_process.h"
#include "support/expected_bytes.h"
#include "support/telnet_door.h"
#include "support/telnet_peer.h"

namespace bench {

inline long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

[[noreturn]] inline void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The built door: `--door=PATH`, else `ansi` in the build directory above
// the benchmark programs (build-*/bench/ -> build-*/ansi).
inline std::string DoorBinaryPath(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--door=", 0) == 0) return arg.substr(7);
  }
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / "ansi").string();
}

// A connected TCP pair on 127.0.0.1 with Nagle off on both ends; the
// program closes both.
struct SocketPair {
  int board = -1;
  int caller = -1;
};

inline SocketPair MakeLoopbackPair() {
  const auto [board, caller] = ::MakeLoopbackPair(0, true);
  return SocketPair{board, caller};
}

// Reads from `fd` into `got` until `got` holds `needle` at or after `from`,
// or `ms` passed, or the peer closed.  `firstByteNs` (when given)
// receives the time the first byte arrived.  True when the needle came.
inline bool ReadUntil(int fd, std::string& got, const std::string& needle, int ms,
                      long long* firstByteNs = nullptr, std::size_t from = 0) {
  const long long until = NowNs() + static_cast<long long>(ms) * 1000000;
  std::size_t searchFrom = from;
  for (;;) {
    std::size_t found = got.find(needle, searchFrom);
    if (found != std::string::npos) return true;
    if (got.size() >= needle.size()) searchFrom = got.size() - needle.size() + 1;
    long long left = (until - NowNs()) / 1000000;
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char buffer[65536];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (firstByteNs != nullptr && got.size() == from) *firstByteNs = NowNs();
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

// One door process for one telnet caller.
class DoorUnderTest {
 public:
  explicit DoorUnderTest(const std::string& binary) : door_(Setup(binary)) {}

  int Pid() { return door_.Process().Pid(); }
  int Caller() const { return door_.Caller(); }
  // When the door's process was made, on the NowNs clock.
  long long StartNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               door_.Process().Started().time_since_epoch())
        .count();
  }

  // Reads the announcement and the first menu.  `menuByteNs` receives the
  // arrival time of the first menu byte (the one after the announcement).
  bool ReadToMenu(int ms, long long* menuByteNs = nullptr) {
    const std::string& announcement = expected::kTelnetAnnouncements;
    std::string got;
    long long firstNs = 0;
    if (!ReadUntil(Caller(), got, announcement, ms, &firstNs)) return false;
    if (got.size() == announcement.size()) {
      if (!ReadUntil(Caller(), got, expected::kMenuEnd, ms, &firstNs, got.size())) return false;
    } else if (!ReadUntil(Caller(), got, expected::kMenuEnd, ms)) {
      return false;
    }
    if (menuByteNs != nullptr) *menuByteNs = firstNs;
    return true;
  }

  // Quits from the menu ("9") and waits for the exit; the exit code, or -1.
  int Quit(int ms) {
    SendAll(Caller(), "9");
    const std::optional<int> status = door_.Process().Wait(ms);
    return status && *status >= 0 ? *status : -1;
  }

 private:
  static TelnetDoorSetup Setup(const std::string& binary) {
    TelnetDoorSetup setup;
    setup.boardNoDelay = false;
    setup.callerNoDelay = true;
    setup.binary = binary;
    return setup;
  }

  TelnetDoor door_;
};

}  // namespace bench
