// TCP sockets over Winsock 2.
//
// Waits: a socket is watched with WSAEventSelect, which ties one event
// object to the socket for every kind of network event.  The reader and the
// writer of a line wait on the same socket for different things, so the
// events are sorted, under a lock, into a readable and a writable event of
// the socket's own: whichever thread wakes on the socket's event takes the
// recorded network events and signals the direction events, and each
// direction event stays signalled until a wait for that direction takes it.
// No wake-up is lost to the other thread.
//
// Sockets made here are non-blocking (the data calls never wait) and not
// inherited.  A board's socket is put in non-blocking mode while the door's
// threads use it and back in blocking mode afterwards.
//
// Under Wine an inherited socket handle reaches the program, but Winsock
// only knows sockets its own process made and refuses the others in most
// calls (WSAENOTSOCK).  Wine's own duplicate-socket marker in the protocol
// record given to WSASocketW makes the handle known; real Windows needs
// nothing.
// Winsock's header before windows.h, which would bring in the older one.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/socket.h"
#include "platform/win32/native.h"

namespace platform {
namespace {

// The marker by which Wine's WSASocketW recognises a duplicated socket; the
// handle itself travels in dwServiceFlags3.
constexpr DWORD kWineDuplicateMarker = 0xff00ff00;

SOCKET NativeSocket(SocketHandle socket) {
  return socket.Valid() ? static_cast<SOCKET>(socket.Native()) : INVALID_SOCKET;
}

SocketHandle HandleOfSocket(SOCKET s) {
  return s == INVALID_SOCKET ? SocketHandle()
                             : SocketHandle::FromNative(static_cast<std::intptr_t>(s));
}

// Winsock started once for the process: every call here needs it.
int StartWinsock() {
  static const int result = [] {
    WSADATA data{};
    const int r = WSAStartup(MAKEWORD(2, 2), &data);
    return r;
  }();
  return result;
}

bool RunningUnderWine() {
  static const bool wine = [] {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return wine;
}

// FIONBIO as the command ioctlsocket takes (the header's macro is an
// unsigned value that does not fit its signed parameter).
constexpr long kNonBlockingCommand = static_cast<long>(static_cast<std::int32_t>(FIONBIO));

void SetNonBlocking(SOCKET s, bool on) {
  u_long value = on ? 1 : 0;
  ioctlsocket(s, kNonBlockingCommand, &value);
}

// One socket's waits (see the top of the file).
struct Watch {
  explicit Watch(SOCKET s) : socket(s) {
    netEvent = WSACreateEvent();
    readReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    writeReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ~Watch() {
    if (netEvent != WSA_INVALID_EVENT) WSACloseEvent(netEvent);
    if (readReady != nullptr) CloseHandle(readReady);
    if (writeReady != nullptr) CloseHandle(writeReady);
  }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  bool Usable() const {
    return netEvent != WSA_INVALID_EVENT && readReady != nullptr && writeReady != nullptr;
  }

  // Takes the network events the socket recorded and signals the
  // direction events they stand for.
  void Sort() {
    std::lock_guard<std::mutex> lock(mutex);
    WSANETWORKEVENTS happened{};
    if (WSAEnumNetworkEvents(socket, netEvent, &happened) != 0) {
      // The socket is no longer one (closed under us): let both sides'
      // calls find out.
      WSAResetEvent(netEvent);
      SetEvent(readReady);
      SetEvent(writeReady);
      return;
    }
    const long events = happened.lNetworkEvents;
    if ((events & (FD_READ | FD_ACCEPT | FD_CLOSE)) != 0) SetEvent(readReady);
    if ((events & (FD_WRITE | FD_CONNECT | FD_CLOSE)) != 0) SetEvent(writeReady);
  }

  SOCKET socket;
  WSAEVENT netEvent = WSA_INVALID_EVENT;
  HANDLE readReady = nullptr;
  HANDLE writeReady = nullptr;
  std::mutex mutex;
};

std::mutex g_watchesMutex;
std::map<SOCKET, std::shared_ptr<Watch>> g_watches;

std::shared_ptr<Watch> WatchOf(SOCKET s) {
  std::lock_guard<std::mutex> lock(g_watchesMutex);
  auto it = g_watches.find(s);
  if (it != g_watches.end()) return it->second;
  auto watch = std::make_shared<Watch>(s);
  if (!watch->Usable() ||
      WSAEventSelect(s, watch->netEvent, FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE) !=
          0) {
    return nullptr;
  }
  g_watches[s] = watch;
  return watch;
}

// Ends the watch of `s`; true when there was one.
bool EndWatch(SOCKET s) {
  std::shared_ptr<Watch> watch;
  {
    std::lock_guard<std::mutex> lock(g_watchesMutex);
    auto it = g_watches.find(s);
    if (it == g_watches.end()) return false;
    watch = it->second;
    g_watches.erase(it);
  }
  WSAEventSelect(s, nullptr, 0);
  return true;
}

IoResult Finish(int n) {
  if (n == SOCKET_ERROR) return IoFailure(WSAGetLastError());
  IoResult r;
  r.count = n;
  return r;
}

IoResult ReceiveWithFlags(SocketHandle socket, void* buffer, int count, int flags) {
  StartWinsock();
  if (count < 0) count = 0;
  return Finish(recv(NativeSocket(socket), static_cast<char*>(buffer), count, flags));
}

DWORD WaitTimeout(std::int64_t deadline) {
  const std::int64_t left = deadline - MonotonicMs();
  return left > 0 ? static_cast<DWORD>(left) : 0;
}

// A socket made here: not inherited, non-blocking.
SOCKET NewSocket(int* error) {
  StartWinsock();
  const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                              WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    if (error != nullptr) *error = WSAGetLastError();
    return s;
  }
  SetNonBlocking(s, true);
  return s;
}

bool AddressOf(const std::string& address, int port, sockaddr_in* addr, int* error) {
  *addr = sockaddr_in{};
  addr->sin_family = AF_INET;
  addr->sin_port = htons(static_cast<u_short>(port));
  if (inet_pton(AF_INET, address.c_str(), &addr->sin_addr) == 1) return true;
  if (error != nullptr) *error = WSAEINVAL;
  return false;
}

}  // namespace

SocketHandle BoardSocket(LineHandle line) {
  if (!line.Valid()) return SocketHandle();
  StartWinsock();
  const auto s = static_cast<SOCKET>(line.Native());
  if (!RunningUnderWine()) return HandleOfSocket(s);
  int type = 0;
  int size = sizeof type;
  if (getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0) {
    return HandleOfSocket(s);
  }
  WSAPROTOCOL_INFOW info{};
  info.dwServiceFlags4 = kWineDuplicateMarker;
  info.dwServiceFlags3 = static_cast<DWORD>(s);
  info.iAddressFamily = AF_INET;
  info.iSocketType = SOCK_STREAM;
  info.iProtocol = IPPROTO_TCP;
  const SOCKET known = WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info,
                                  0, WSA_FLAG_OVERLAPPED);
  return HandleOfSocket(known != INVALID_SOCKET ? known : s);
}

void SocketWatchStart(SocketHandle socket) {
  if (socket.Valid()) WatchOf(NativeSocket(socket));
}

void SocketWatchStop(SocketHandle socket) {
  if (!socket.Valid()) return;
  const SOCKET s = NativeSocket(socket);
  EndWatch(s);
  SetNonBlocking(s, false);
}

IoResult SocketReceive(SocketHandle socket, void* buffer, int count) {
  return ReceiveWithFlags(socket, buffer, count, 0);
}

IoResult SocketPeek(SocketHandle socket, void* buffer, int count) {
  return ReceiveWithFlags(socket, buffer, count, MSG_PEEK);
}

IoResult SocketSend(SocketHandle socket, const void* buffer, int count) {
  StartWinsock();
  if (count < 0) count = 0;
  return Finish(send(NativeSocket(socket), static_cast<const char*>(buffer), count, 0));
}

bool SocketSendAll(SocketHandle socket, const void* buffer, int count, int ms) {
  const auto* bytes = static_cast<const char*>(buffer);
  const std::int64_t deadline = MonotonicMs() + (ms > 0 ? ms : 0);
  int done = 0;
  while (done < count) {
    const IoResult r = SocketSend(socket, bytes + done, count - done);
    if (r.count > 0) {
      done += r.count;
      continue;
    }
    if (r.Failed()) return false;
    if (MonotonicMs() >= deadline) return false;
    WaitSocket(socket, true, nullptr, static_cast<int>(WaitTimeout(deadline)));
  }
  return true;
}

int WaitSocket(SocketHandle socket, bool forWrite, const Event* event, int ms) {
  const std::int64_t deadline = MonotonicMs() + (ms > 0 ? ms : 0);
  const HANDLE wake = event != nullptr ? NativeHandle(event->Waitable()) : nullptr;
  std::shared_ptr<Watch> watch;
  if (socket.Valid()) {
    StartWinsock();
    watch = WatchOf(NativeSocket(socket));
    // A handle that cannot be watched is no socket: a call on it reports
    // the failure at once.
    if (watch == nullptr) return kSocketReady;
  }
  for (;;) {
    HANDLE handles[3];
    DWORD n = 0;
    DWORD readyIndex = MAXIMUM_WAIT_OBJECTS;
    DWORD netIndex = MAXIMUM_WAIT_OBJECTS;
    if (watch != nullptr) {
      readyIndex = n;
      handles[n++] = forWrite ? watch->writeReady : watch->readReady;
      netIndex = n;
      handles[n++] = watch->netEvent;
    }
    if (wake != nullptr) handles[n++] = wake;
    DWORD r = WAIT_TIMEOUT;
    if (n > 0) {
      r = WaitForMultipleObjects(n, handles, FALSE, WaitTimeout(deadline));
    } else {
      Sleep(WaitTimeout(deadline));
    }
    if (r == WAIT_OBJECT_0 + netIndex) {
      watch->Sort();
      continue;
    }
    int mask = 0;
    if (watch != nullptr && WaitForSingleObject(handles[readyIndex], 0) == WAIT_OBJECT_0) {
      ResetEvent(handles[readyIndex]);
      mask |= kSocketReady;
    }
    if (wake != nullptr && event->IsSet()) mask |= kEventSet;
    if (mask != 0 || r == WAIT_TIMEOUT || r == WAIT_FAILED) return mask;
  }
}

bool SocketReadableNow(SocketHandle socket) {
  if (!socket.Valid()) return false;
  StartWinsock();
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(NativeSocket(socket), &readable);
  timeval none{0, 0};
  return select(0, &readable, nullptr, nullptr, &none) > 0;
}

bool SocketNoDelay(SocketHandle socket, bool* on) {
  StartWinsock();
  BOOL value = FALSE;
  int size = sizeof value;
  if (!socket.Valid() || getsockopt(NativeSocket(socket), IPPROTO_TCP, TCP_NODELAY,
                                    reinterpret_cast<char*>(&value), &size) != 0) {
    return false;
  }
  if (on != nullptr) *on = value != FALSE;
  return true;
}

bool SetSocketNoDelay(SocketHandle socket, bool on) {
  StartWinsock();
  const BOOL value = on ? TRUE : FALSE;
  return socket.Valid() && setsockopt(NativeSocket(socket), IPPROTO_TCP, TCP_NODELAY,
                                      reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

void SocketShutdown(SocketHandle socket) {
  if (socket.Valid()) shutdown(NativeSocket(socket), SD_BOTH);
}

void SocketShutdownSend(SocketHandle socket) {
  if (socket.Valid()) shutdown(NativeSocket(socket), SD_SEND);
}

void SocketClose(SocketHandle socket) {
  if (!socket.Valid()) return;
  EndWatch(NativeSocket(socket));
  closesocket(NativeSocket(socket));
}

bool SocketLibraryStart(int* error) {
  const int r = StartWinsock();
  if (error != nullptr) *error = r;
  return r == 0;
}

void SocketLibraryShutdown() {
  if (StartWinsock() == 0) WSACleanup();
}

SocketHandle ListenTcp(const std::string& address, int port, int* boundPort, int* error) {
  StartWinsock();
  sockaddr_in addr{};
  if (!AddressOf(address, port, &addr, error)) return SocketHandle();
  const SOCKET s = NewSocket(error);
  if (s == INVALID_SOCKET) return SocketHandle();
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, SOMAXCONN) != 0) {
    if (error != nullptr) *error = WSAGetLastError();
    closesocket(s);
    return SocketHandle();
  }
  int len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  if (boundPort != nullptr) *boundPort = ntohs(addr.sin_port);
  return HandleOfSocket(s);
}

SocketHandle AcceptTcp(SocketHandle listener, int ms, int* error) {
  if (error != nullptr) *error = 0;
  if (WaitSocket(listener, false, nullptr, ms) == 0) return SocketHandle();
  const SOCKET s = accept(NativeSocket(listener), nullptr, nullptr);
  if (s == INVALID_SOCKET) {
    const int code = WSAGetLastError();
    if (error != nullptr && code != WSAEWOULDBLOCK) *error = code;
    return SocketHandle();
  }
  // An accepted socket takes over the listener's event association and is
  // inherited unless told otherwise: it gets its own watch when waited on.
  WSAEventSelect(s, nullptr, 0);
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  SetNonBlocking(s, true);
  return HandleOfSocket(s);
}

SocketHandle ConnectTcp(const std::string& address, int port, int ms, int* error) {
  if (error != nullptr) *error = 0;
  StartWinsock();
  sockaddr_in addr{};
  if (!AddressOf(address, port, &addr, error)) return SocketHandle();
  const SOCKET s = NewSocket(error);
  if (s == INVALID_SOCKET) return SocketHandle();
  int code = 0;
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    code = WSAGetLastError();
    if (code == WSAEWOULDBLOCK) {
      fd_set writable;
      fd_set failed;
      FD_ZERO(&writable);
      FD_ZERO(&failed);
      FD_SET(s, &writable);
      FD_SET(s, &failed);
      timeval limit{ms / 1000, (ms % 1000) * 1000};
      const int r = select(0, nullptr, &writable, &failed, &limit);
      code = 0;
      int size = sizeof code;
      if (r <= 0) {
        code = WSAETIMEDOUT;
      } else if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &size) != 0) {
        code = WSAGetLastError();
      }
    }
  }
  if (code != 0) {
    closesocket(s);
    if (error != nullptr) *error = code;
    return SocketHandle();
  }
  return HandleOfSocket(s);
}

}  // namespace platform
