#include "support/telnet_door.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "support/expected_bytes.h"
#include "support/telnet_peer.h"

namespace {

constexpr int kMenuWaitMs = 5000;
constexpr int kSettledMs = 300;

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TelnetDoor::TelnetDoor(const TelnetDoorSetup& setup)
    : install_("4\nnode\nSysop Name\nTest Board\n", setup.binary) {
  auto [board, caller] = MakeLoopbackPair(setup.bufferBytes, setup.callerNoDelay);
  board_ = board;
  caller_ = caller;
  const int noDelay = setup.boardNoDelay ? 1 : 0;
  setsockopt(board_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  const int handle = setup.handle == -2 ? board_ : setup.handle;
  install_.WriteFile("node/door32.sys", "2\n" + std::to_string(handle) +
                                            "\n38400\nTest BBS\n7\nReal Name\nHandle\n100\n" +
                                            std::to_string(setup.minutes) + "\n1\n1\n");
  DoorStart start({"/N1"});
  start.inheritFd = board_;
  start.pty = setup.pty;
  process_ = std::make_unique<DoorProcess>(install_, start);
}

TelnetDoor::~TelnetDoor() {
  process_.reset();
  CloseFd(board_);
  CloseFd(caller_);
}

std::string TelnetDoor::ReadToMenu() { return ReadUntil(caller_, expected::kMenuEnd, kMenuWaitMs); }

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

void WaitUntilStuck(int fd, int ms) {
  const long long start = NowMs();
  int last = -1;
  long long stableSince = start;
  while (NowMs() - start < ms) {
    int unread = 0;
    ioctl(fd, FIONREAD, &unread);
    if (unread != last) {
      last = unread;
      stableSince = NowMs();
    } else if (NowMs() - stableSince >= kSettledMs) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
