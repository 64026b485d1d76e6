// TCP sockets over the BSD socket calls.
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/posix/call_result.h"
#include "platform/posix/descriptor.h"

namespace platform {
namespace {

IoResult ReceiveWithFlags(int fd, void* buffer, int count, int flags) {
  if (count < 0) count = 0;
  for (;;) {
    ssize_t n = recv(fd, buffer, static_cast<std::size_t>(count), flags | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    return CallResult(n);
  }
}

int PollTimeout(std::int64_t deadline) {
  std::int64_t left = deadline - MonotonicMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

SocketHandle SocketOf(int fd) { return HandleOfDescriptor<SocketHandleKind>(fd); }

}  // namespace

// On POSIX the number a board hands over is the descriptor itself.
SocketHandle BoardSocket(LineHandle line) { return SocketOf(DescriptorOf(line)); }

void SocketWatchStart(SocketHandle) {}
void SocketWatchStop(SocketHandle) {}

IoResult SocketReceive(SocketHandle socket, void* buffer, int count) {
  return ReceiveWithFlags(DescriptorOf(socket), buffer, count, 0);
}

IoResult SocketPeek(SocketHandle socket, void* buffer, int count) {
  return ReceiveWithFlags(DescriptorOf(socket), buffer, count, MSG_PEEK);
}

IoResult SocketSend(SocketHandle socket, const void* buffer, int count) {
  const int fd = DescriptorOf(socket);
  if (count < 0) count = 0;
  for (;;) {
    ssize_t n = send(fd, buffer, static_cast<std::size_t>(count), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    return CallResult(n);
  }
}

bool SocketSendAll(SocketHandle socket, const void* buffer, int count, int ms) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  const std::int64_t deadline = MonotonicMs() + (ms > 0 ? ms : 0);
  int done = 0;
  while (done < count) {
    IoResult r = SocketSend(socket, bytes + done, count - done);
    if (r.count > 0) {
      done += r.count;
      continue;
    }
    if (r.Failed()) return false;
    if (MonotonicMs() >= deadline) return false;
    WaitSocket(socket, true, nullptr, PollTimeout(deadline));
  }
  return true;
}

int WaitSocket(SocketHandle socket, bool forWrite, const Event* event, int ms) {
  const int fd = DescriptorOf(socket);
  const std::int64_t deadline = MonotonicMs() + (ms > 0 ? ms : 0);
  pollfd fds[2];
  for (;;) {
    nfds_t n = 0;
    int socketIndex = -1;
    int eventIndex = -1;
    if (fd >= 0) {
      socketIndex = static_cast<int>(n);
      fds[n++] = {fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
    }
    if (EventDescriptor(event) >= 0) {
      eventIndex = static_cast<int>(n);
      fds[n++] = {EventDescriptor(event), POLLIN, 0};
    }
    int r = poll(fds, n, PollTimeout(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return 0;
    int mask = 0;
    if (socketIndex >= 0 && fds[socketIndex].revents != 0) mask |= kSocketReady;
    if (eventIndex >= 0 && fds[eventIndex].revents != 0) mask |= kEventSet;
    return mask;
  }
}

bool SocketReadableNow(SocketHandle socket) {
  const int fd = DescriptorOf(socket);
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int r = poll(&p, 1, 0);
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

bool SocketNoDelay(SocketHandle socket, bool* on) {
  const int fd = DescriptorOf(socket);
  int value = 0;
  socklen_t size = sizeof value;
  if (fd < 0 || getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &size) != 0) return false;
  if (on != nullptr) *on = value != 0;
  return true;
}

bool SetSocketNoDelay(SocketHandle socket, bool on) {
  const int fd = DescriptorOf(socket);
  const int value = on ? 1 : 0;
  return fd >= 0 && setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0;
}

void SocketShutdown(SocketHandle socket) {
  if (socket.Valid()) shutdown(DescriptorOf(socket), SHUT_RDWR);
}

void SocketShutdownSend(SocketHandle socket) {
  if (socket.Valid()) shutdown(DescriptorOf(socket), SHUT_WR);
}

void SocketClose(SocketHandle socket) {
  if (socket.Valid()) close(DescriptorOf(socket));
}

bool SocketLibraryStart(int* error) {
  if (error != nullptr) *error = 0;
  return true;
}

void SocketLibraryShutdown() {}

namespace {

bool AddressOf(const std::string& address, int port, sockaddr_in* addr, int* error) {
  *addr = sockaddr_in{};
  addr->sin_family = AF_INET;
  addr->sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, address.c_str(), &addr->sin_addr) == 1) return true;
  if (error != nullptr) *error = EINVAL;
  return false;
}

}  // namespace

SocketHandle ListenTcp(const std::string& address, int port, int* boundPort, int* error) {
  sockaddr_in addr{};
  if (!AddressOf(address, port, &addr, error)) return SocketHandle();
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error != nullptr) *error = errno;
    return SocketHandle();
  }
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // The longest queue of connections not yet accepted that the system
  // allows: a crowd calling at once waits there instead of being dropped.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(fd, SOMAXCONN) != 0) {
    if (error != nullptr) *error = errno;
    close(fd);
    return SocketHandle();
  }
  // Non-blocking, so an accept after a connection was reset meanwhile
  // reports it instead of waiting for the next one.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  if (boundPort != nullptr) *boundPort = ntohs(addr.sin_port);
  return SocketOf(fd);
}

SocketHandle AcceptTcp(SocketHandle listener, int ms, int* error, std::string* peer) {
  if (error != nullptr) *error = 0;
  if (WaitSocket(listener, false, nullptr, ms) == 0) return SocketHandle();
  for (;;) {
    sockaddr_in from{};
    socklen_t size = sizeof from;
    int fd =
        accept4(DescriptorOf(listener), reinterpret_cast<sockaddr*>(&from), &size, SOCK_CLOEXEC);
    if (fd < 0 && errno == EINTR) continue;
    if (fd < 0 && error != nullptr && IoFailure(errno).error != IoError::WouldBlock) {
      *error = errno;
    }
    if (fd >= 0 && peer != nullptr) {
      char text[INET_ADDRSTRLEN] = "?";
      inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
      *peer = std::string(text) + ":" + std::to_string(ntohs(from.sin_port));
    }
    return SocketOf(fd);
  }
}

int WaitSockets(SocketWatch* watches, std::size_t count, int ms) {
  std::vector<pollfd> fds(count);
  for (std::size_t i = 0; i < count; ++i) {
    watches[i].ready = false;
    const int fd = watches[i].socket.Valid() ? DescriptorOf(watches[i].socket)
                                             : DescriptorOf(watches[i].handle);
    fds[i] = {fd, static_cast<short>(watches[i].forWrite ? POLLOUT : POLLIN), 0};
  }
  const std::int64_t deadline = ms < 0 ? -1 : MonotonicMs() + ms;
  for (;;) {
    const int r = poll(fds.data(), count, deadline < 0 ? -1 : PollTimeout(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return 0;
    for (std::size_t i = 0; i < count; ++i) watches[i].ready = fds[i].revents != 0;
    return r;
  }
}

SocketHandle ConnectTcp(const std::string& address, int port, int ms, int* error) {
  if (error != nullptr) *error = 0;
  sockaddr_in addr{};
  if (!AddressOf(address, port, &addr, error)) return SocketHandle();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    if (error != nullptr) *error = errno;
    return SocketHandle();
  }
  int code = 0;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    code = errno;
    if (code == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int r = 0;
      while ((r = poll(&p, 1, ms > 0 ? ms : 0)) < 0 && errno == EINTR) {}
      socklen_t size = sizeof code;
      if (r <= 0) {
        code = ETIMEDOUT;
      } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &size) != 0) {
        code = errno;
      }
    }
  }
  if (code != 0) {
    close(fd);
    if (error != nullptr) *error = code;
    return SocketHandle();
  }
  // Blocking again, as a connected socket normally is; the data calls here
  // never wait whatever the mode.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return SocketOf(fd);
}

}  // namespace platform
