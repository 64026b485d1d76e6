// TCP sockets over Winsock 2.
//
// Waits: a socket is watched with WSAEventSelect, which ties one event
// object to the socket for every kind of network event.  The reader and the
// writer of a line wait on the same socket for different things, so the
// events are sorted, under a lock, into a readable and a writable event of
// the socket's own: whichever thread wakes on the socket's event takes the
// recorded network events and signals the direction events.  A direction
// event stays signalled until a call in that direction finds nothing to do
// (it would block): until then the socket is ready, however often and by
// whoever it is waited for.  No wake-up is lost to the other thread.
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

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

constexpr long kNetworkEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

// The watch of `s`, its event tied to the socket again at every wait: a
// socket shared with another process (a board's, handed to a door and
// back) may have been tied to that process's event meanwhile, and a new tie
// records again whatever holds now (bytes waiting, room, a close).
std::shared_ptr<Watch> WatchOf(SOCKET s) {
  std::shared_ptr<Watch> watch;
  {
    std::lock_guard<std::mutex> lock(g_watchesMutex);
    auto it = g_watches.find(s);
    if (it != g_watches.end()) {
      watch = it->second;
    } else {
      watch = std::make_shared<Watch>(s);
      if (!watch->Usable()) return nullptr;
      g_watches[s] = watch;
    }
  }
  if (WSAEventSelect(s, watch->netEvent, kNetworkEvents) != 0) {
    std::lock_guard<std::mutex> lock(g_watchesMutex);
    g_watches.erase(s);
    return nullptr;
  }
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

// Ready right now (readable, closed or failed; writable): a zero-time-out
// select.
bool ReadyNow(SOCKET s, bool forWrite) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval none{0, 0};
  return select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, nullptr, &none) > 0;
}

// A call on `s` would have blocked (or took the last waiting caller): its
// direction is not ready any more.  The look afterwards catches bytes (or
// room) that came while the other thread was sorting the events this call
// then cleared.
void NotReady(SOCKET s, bool forWrite) {
  std::shared_ptr<Watch> watch;
  {
    std::lock_guard<std::mutex> lock(g_watchesMutex);
    auto it = g_watches.find(s);
    if (it == g_watches.end()) return;
    watch = it->second;
  }
  std::lock_guard<std::mutex> lock(watch->mutex);
  HANDLE direction = forWrite ? watch->writeReady : watch->readReady;
  ResetEvent(direction);
  if (ReadyNow(s, forWrite)) SetEvent(direction);
}

IoResult Finish(SOCKET s, bool forWrite, int n) {
  if (n == SOCKET_ERROR) {
    const IoResult failed = IoFailure(WSAGetLastError());
    if (failed.error == IoError::WouldBlock) NotReady(s, forWrite);
    return failed;
  }
  IoResult r;
  r.count = n;
  return r;
}

IoResult ReceiveWithFlags(SocketHandle socket, void* buffer, int count, int flags) {
  StartWinsock();
  if (count < 0) count = 0;
  const SOCKET s = NativeSocket(socket);
  return Finish(s, false, recv(s, static_cast<char*>(buffer), count, flags));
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

// Under Wine each handle is made known once: the line's checks and its
// driver then use the same socket, and no second one is made.
SocketHandle BoardSocket(LineHandle line) {
  if (!line.Valid()) return SocketHandle();
  StartWinsock();
  const auto s = static_cast<SOCKET>(line.Native());
  if (!RunningUnderWine()) return HandleOfSocket(s);
  static std::mutex knownMutex;
  static std::map<SOCKET, SOCKET> known;
  std::lock_guard<std::mutex> lock(knownMutex);
  const auto found = known.find(s);
  if (found != known.end()) return HandleOfSocket(found->second);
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
  const SOCKET made = WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info,
                                 0, WSA_FLAG_OVERLAPPED);
  if (made == INVALID_SOCKET) return HandleOfSocket(s);
  known[s] = made;
  return HandleOfSocket(made);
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
  const SOCKET s = NativeSocket(socket);
  return Finish(s, true, send(s, static_cast<const char*>(buffer), count, 0));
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
      mask |= kSocketReady;
    }
    if (wake != nullptr && event->IsSet()) mask |= kEventSet;
    if (mask != 0 || r == WAIT_TIMEOUT || r == WAIT_FAILED) return mask;
  }
}

// WaitForMultipleObjects takes at most 64 objects.  Up to that many sources
// are waited for exactly; a wait on more looks at them all in turns of
// kCrowdSliceMs.
constexpr DWORD kCrowdSliceMs = 20;

int WaitSockets(SocketWatch* watches, std::size_t count, int ms) {
  StartWinsock();
  const std::int64_t deadline = ms < 0 ? -1 : MonotonicMs() + ms;
  std::vector<std::shared_ptr<Watch>> sockets(count);
  for (std::size_t i = 0; i < count; ++i) {
    watches[i].ready = false;
    if (watches[i].socket.Valid()) sockets[i] = WatchOf(NativeSocket(watches[i].socket));
  }
  for (;;) {
    int ready = 0;
    std::vector<HANDLE> handles;
    for (std::size_t i = 0; i < count; ++i) {
      SocketWatch& w = watches[i];
      HANDLE h = nullptr;
      if (w.socket.Valid()) {
        if (sockets[i] == nullptr) {
          w.ready = true;  // no socket: a call on it reports why at once
        } else {
          sockets[i]->Sort();
          HANDLE direction = w.forWrite ? sockets[i]->writeReady : sockets[i]->readReady;
          w.ready = WaitForSingleObject(direction, 0) == WAIT_OBJECT_0;
          h = sockets[i]->netEvent;
        }
      } else if (w.handle.Valid()) {
        h = NativeHandle(w.handle);
        w.ready = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
      }
      if (w.ready) ++ready;
      if (h != nullptr) handles.push_back(h);
    }
    if (ready > 0) return ready;
    const std::int64_t now = MonotonicMs();
    if (deadline >= 0 && now >= deadline) return 0;
    DWORD wait = deadline < 0 ? INFINITE : static_cast<DWORD>(deadline - now);
    if (handles.size() > MAXIMUM_WAIT_OBJECTS) {
      handles.resize(MAXIMUM_WAIT_OBJECTS);
      wait = std::min(wait, kCrowdSliceMs);
    }
    if (handles.empty()) {
      Sleep(wait == INFINITE ? kCrowdSliceMs : wait);
    } else {
      WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, wait);
    }
  }
}

bool SocketReadableNow(SocketHandle socket) {
  if (!socket.Valid()) return false;
  StartWinsock();
  return ReadyNow(NativeSocket(socket), false);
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

SocketHandle AcceptTcp(SocketHandle listener, int ms, int* error, std::string* peer) {
  if (error != nullptr) *error = 0;
  if (WaitSocket(listener, false, nullptr, ms) == 0) return SocketHandle();
  sockaddr_in from{};
  int size = sizeof from;
  const SOCKET s = accept(NativeSocket(listener), reinterpret_cast<sockaddr*>(&from), &size);
  if (s == INVALID_SOCKET) {
    const int code = WSAGetLastError();
    if (code == WSAEWOULDBLOCK) NotReady(NativeSocket(listener), false);
    if (error != nullptr && code != WSAEWOULDBLOCK) *error = code;
    return SocketHandle();
  }
  // Ready again only while more callers wait.
  NotReady(NativeSocket(listener), false);
  if (peer != nullptr) {
    char text[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    *peer = std::string(text) + ":" + std::to_string(ntohs(from.sin_port));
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
