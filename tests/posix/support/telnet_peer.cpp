#include "support/telnet_peer.h"
#include "support/waiting.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::abort();
}

sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

void SetBuffers(int fd, int bytes) {
  if (bytes <= 0) return;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

}  // namespace

TelnetPeer::TelnetPeer(int fd) : fd_(fd) {}

TelnetPeer::~TelnetPeer() { Close(); }

TelnetPeer::TelnetPeer(TelnetPeer&& other) noexcept
    : fd_(other.fd_), peerClosed_(other.peerClosed_), pending_(std::move(other.pending_)) {
  other.fd_ = -1;
}

TelnetPeer TelnetPeer::Connect(int port, int ms) {
  const long long deadline = NowMs() + ms;
  for (;;) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) Fail("socket");
    sockaddr_in addr = Loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return TelnetPeer(fd);
    close(fd);
    if (NowMs() >= deadline) return TelnetPeer(-1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool TelnetPeer::Send(const std::string& bytes, int ms) {
  const long long deadline = NowMs() + ms;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (NowMs() >= deadline) return false;
    pollfd p{fd_, POLLOUT, 0};
    poll(&p, 1, LeftMs(deadline));
  }
  return true;
}

bool TelnetPeer::Pull(int ms) {
  if (fd_ < 0 || peerClosed_) return false;
  pollfd p{fd_, POLLIN, 0};
  int r = poll(&p, 1, ms);
  if (r <= 0) return false;
  char block[65536];
  ssize_t n = recv(fd_, block, sizeof block, MSG_DONTWAIT);
  if (n > 0) {
    pending_.append(block, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
  peerClosed_ = true;
  return false;
}

std::string TelnetPeer::ReadFor(int ms) {
  const long long deadline = NowMs() + ms;
  while (NowMs() < deadline && !peerClosed_) Pull(LeftMs(deadline));
  std::string out;
  out.swap(pending_);
  return out;
}

std::string TelnetPeer::ReadUntil(const std::string& needle, int ms) {
  const long long deadline = NowMs() + ms;
  for (;;) {
    std::size_t at = pending_.find(needle);
    if (at != std::string::npos) {
      std::string out = pending_.substr(0, at + needle.size());
      pending_.erase(0, at + needle.size());
      return out;
    }
    if (NowMs() >= deadline || peerClosed_) break;
    Pull(LeftMs(deadline));
  }
  std::string out;
  out.swap(pending_);
  return out;
}

bool TelnetPeer::WaitClosed(int ms) {
  const long long deadline = NowMs() + ms;
  while (!peerClosed_ && NowMs() < deadline) Pull(LeftMs(deadline));
  return peerClosed_;
}

void TelnetPeer::ShutdownSend() {
  if (fd_ >= 0) shutdown(fd_, SHUT_WR);
}

void TelnetPeer::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

std::pair<int, int> MakeLoopbackPair(int bufferBytes, bool noDelay) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) Fail("socket");
  SetBuffers(listener, bufferBytes);
  sockaddr_in addr = Loopback(0);
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) Fail("bind");
  if (listen(listener, 1) != 0) Fail("listen");
  socklen_t len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  int caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (caller < 0) Fail("socket");
  SetBuffers(caller, bufferBytes);
  if (connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) Fail("connect");
  int door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (door < 0) Fail("accept");
  close(listener);
  if (noDelay) {
    const int one = 1;
    for (int fd : {door, caller}) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return {door, caller};
}

std::string UnescapeTelnet(const std::string& wire) {
  std::string out;
  out.reserve(wire.size());
  for (std::size_t i = 0; i < wire.size(); ++i) {
    const auto b = static_cast<unsigned char>(wire[i]);
    if (b != 255) {
      out.push_back(wire[i]);
      continue;
    }
    if (i + 1 >= wire.size()) break;
    const auto command = static_cast<unsigned char>(wire[i + 1]);
    if (command == 255) {
      out.push_back(wire[i]);
      i += 1;
    } else if (command >= 251 && command <= 254) {
      i += 2;  // the option byte goes too
    } else {
      i += 1;
    }
  }
  return out;
}

Acknowledged AcknowledgeEverything(TelnetPeer& peer, const std::string& heard,
                                   const std::string& opening, int maxRounds, int ms) {
  // Probes are options 100 and up, one per round, so that no probe's option
  // is ever asked for often enough to matter.
  constexpr int kFirstProbe = 100;
  Acknowledged result;
  std::string commands = heard;
  std::string extra = opening;
  while (result.rounds < maxRounds) {
    std::string reply;
    for (std::size_t i = 0; i + 2 < commands.size(); ++i) {
      if (static_cast<unsigned char>(commands[i]) != 255) continue;
      const auto verb = static_cast<unsigned char>(commands[i + 1]);
      if (verb == 255) {
        ++i;  // a data byte 255
        continue;
      }
      if (verb == 251) reply += std::string("\xff\xfd") + commands[i + 2];
      if (verb == 252) reply += std::string("\xff\xfe") + commands[i + 2];
      if (verb >= 251 && verb <= 254) i += 2;
    }
    if (reply.empty() && extra.empty() && result.rounds > 0) {
      result.quiet = true;
      break;
    }
    const char probe = static_cast<char>(kFirstProbe + result.rounds);
    ++result.rounds;
    if (!peer.Send(reply + extra + "\xff\xfd" + probe, ms)) break;
    extra.clear();
    const std::string refusal = std::string("\xff\xfc") + probe;
    commands = peer.ReadUntil(refusal, ms);
    if (commands.size() < refusal.size() ||
        commands.compare(commands.size() - refusal.size(), refusal.size(), refusal) != 0) {
      break;
    }
    commands.resize(commands.size() - refusal.size());
    for (std::size_t i = 0; i + 2 < commands.size(); ++i) {
      const auto b = static_cast<unsigned char>(commands[i]);
      const auto verb = static_cast<unsigned char>(commands[i + 1]);
      if (b == 255 && verb >= 251 && verb <= 254) {
        result.commandBytes += 3;
        i += 2;
      }
    }
  }
  return result;
}

std::pair<int, int> MakePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) Fail("pipe");
  return {fds[0], fds[1]};
}

int MakeScratchFile(const std::string& content) {
  char name[] = "/tmp/telnet-peer-XXXXXX";
  int fd = mkostemp(name, O_CLOEXEC);
  if (fd < 0) Fail("mkostemp");
  unlink(name);
  if (write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
    Fail("write");
  }
  return fd;
}

std::string ReadDescriptorFile(int fd) {
  std::string out;
  char block[4096];
  off_t at = 0;
  for (;;) {
    ssize_t n = pread(fd, block, sizeof block, at);
    if (n <= 0) break;
    out.append(block, static_cast<std::size_t>(n));
    at += n;
  }
  return out;
}

void CloseDescriptor(int fd) {
  if (fd >= 0) close(fd);
}

int DuplicateDescriptor(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

bool WaitDescriptorReadable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0 && (p.revents & POLLIN) != 0;
}

int UnsentBytes(int fd) {
  int n = 0;
  if (ioctl(fd, SIOCOUTQ, &n) != 0) return -1;
  return n;
}

int UnreadBytes(int fd) {
  int n = 0;
  if (ioctl(fd, FIONREAD, &n) != 0) return -1;
  return n;
}
