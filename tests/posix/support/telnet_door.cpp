#include "support/telnet_door.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <thread>

#include "comm/telnet_comm.h"
#include "support/expected_bytes.h"
#include "support/telnet_peer.h"
#include "support/thread_activity.h"
#include "support/waiting.h"

namespace {

// How long a stuck door is watched before it counts as stuck.
constexpr int kSettledMs = 300;
// What the board writes after the door has ended.
const std::string kBoardMarker = "<the board again>";

}  // namespace

TelnetDoor::TelnetDoor(const TelnetDoorSetup& setup)
    : install_("4\nnode\nSysop Name\nTest Board\n", setup.binary) {
  auto [board, caller] = MakeLoopbackPair(setup.bufferBytes, setup.callerNoDelay);
  board_ = board;
  caller_ = caller;
  const int noDelay = setup.boardNoDelay ? 1 : 0;
  setsockopt(board_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  const int handle = setup.handle == -2 ? board_ : setup.handle;
  install_.WriteFile(
      "node/door32.sys",
      "2\n" + std::to_string(handle) + "\n38400\nTest BBS\n7\nReal Name\nHandle\n100\n" +
          (setup.minutesLine.empty() ? std::to_string(setup.minutes) : setup.minutesLine) +
          "\n1\n1\n");
  DoorStart start({"/N1"});
  start.args.insert(start.args.end(), setup.arguments.begin(), setup.arguments.end());
  start.inheritFd = board_;
  start.pty = setup.pty;
  process_ = std::make_unique<DoorProcess>(install_, start);
}

TelnetDoor::~TelnetDoor() {
  process_.reset();
  CloseFd(board_);
  CloseFd(caller_);
}

std::string TelnetDoor::ReadToMenu() { return ReadUntil(caller_, expected::kMenuEnd, kHangMs); }

bool TelnetDoor::ReachesMenu() {
  return ReadToMenu().find(expected::kMenuEnd) != std::string::npos;
}

void TelnetDoor::HangUp(bool reset) {
  if (reset) {
    linger l{1, 0};
    setsockopt(caller_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }
  CloseFd(caller_);
  caller_ = -1;
}

std::string TelnetDoor::RestAfterExit() { return ReadRestAfterExit(caller_, board_, kHangMs); }

std::string TelnetDoor::ReadUntilExit() {
  return ::ReadUntilExit(*process_, caller_, board_, kHangMs);
}

int CyclesPastEveryBuffer() {
  const std::size_t cycle =
      expected::kAnsiScreen.size() + expected::kClear.size() + expected::kMenu.size();
  const std::size_t held = static_cast<std::size_t>(TelnetComm::kSendBufferBytes) +
                           static_cast<std::size_t>(TelnetComm::kStagingBytes) + 64 * 1024;
  return static_cast<int>(3 * held / cycle + 1);
}

bool WaitUntilStuck(int pid, int callerFd, int ms) {
  const long long start = NowMs();
  while (NowMs() - start < ms) {
    const int before = UnreadBytes(callerFd);
    // The main thread is the one that makes the output.  Only it is
    // watched: a sanitizer's or an emulator's own threads in the process
    // may be busy at any time, and say nothing about the door.
    const ThreadActivity activity = WatchThreads(pid, {pid}, kSettledMs);
    if (before > 0 && UnreadBytes(callerFd) == before &&
        activity.runningLooks * 4 <= activity.samples) {
      return true;
    }
  }
  return false;
}

std::string ReadRestAfterExit(int callerFd, int boardFd, int ms) {
  SendAll(boardFd, kBoardMarker);
  std::string got = ReadUntil(callerFd, kBoardMarker, ms);
  const std::size_t at = got.find(kBoardMarker);
  if (at == std::string::npos) {
    ADD_FAILURE() << "the board's marker never reached the caller";
    return got;
  }
  got.erase(at);
  return got;
}

std::string ReadUntilExit(DoorProcess& door, int callerFd, int boardFd, int ms) {
  const long long deadline = NowMs() + ms;
  std::string got;
  for (;;) {
    got += ReadFor(callerFd, 20);
    if (door.Wait(5).has_value()) break;
    if (NowMs() >= deadline) {
      ADD_FAILURE() << "the door did not end";
      return got;
    }
  }
  return got + ReadRestAfterExit(callerFd, boardFd, static_cast<int>(deadline - NowMs()));
}
