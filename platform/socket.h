#pragma once
// TCP sockets as the line drivers and the board stand-in use them.  Data
// calls never block and never raise SIGPIPE; an interrupted call is retried.
// Error codes are the platform's (errno, or the Winsock codes), for messages.
#include <cstddef>
#include <string>

#include "platform/handle.h"
#include "platform/io_result.h"

namespace platform {

class Event;

// The socket a board handed over as the caller's line, made usable by this
// process's socket library (under Wine an inherited socket is not known to
// it until it is taken over).  Start the socket library first.
SocketHandle BoardSocket(LineHandle line);

// While the door's threads use a board's socket, WaitSocket must be able to
// watch it: SocketWatchStart sets that up (on Windows the socket becomes
// non-blocking, as event notification needs), SocketWatchStop ends it and
// puts the socket back in blocking mode, as boards hand sockets over (a
// socket's blocking mode cannot be read there).  Both do nothing on POSIX,
// whose calls never change the socket's file status.
void SocketWatchStart(SocketHandle socket);
void SocketWatchStop(SocketHandle socket);

// Receive up to `count` bytes without waiting; 0 bytes moved: the peer
// closed the connection.
IoResult SocketReceive(SocketHandle socket, void* buffer, int count);
// The same, leaving the bytes in the socket.
IoResult SocketPeek(SocketHandle socket, void* buffer, int count);
// Send up to `count` bytes without waiting.
IoResult SocketSend(SocketHandle socket, const void* buffer, int count);
// Send all `count` bytes, waiting at most `ms` in total for room.  True when
// everything went out.
bool SocketSendAll(SocketHandle socket, const void* buffer, int count, int ms);

// What WaitSocket reports (a mask); 0 means the time-out passed.
constexpr int kSocketReady = 1;  // readable (or writable), closed or failed
constexpr int kEventSet = 2;

// Wait up to `ms` until the socket is readable (`forWrite`: writable) or
// the event is signalled.  Hang-ups and errors count as ready, so a receive
// or send then reports them.  No socket or a null event leaves that source
// out.
int WaitSocket(SocketHandle socket, bool forWrite, const Event* event, int ms);

// One source of a wait on many: a socket, or a waitable.
struct SocketWatch {
  SocketHandle socket;  // none: watch `handle`
  WaitHandle handle;
  bool forWrite = false;
  bool ready = false;  // set by WaitSockets: readable (writable), closed or failed
};
// Waits up to `ms` (-1: no limit) until one of the sources is ready; marks
// every ready one.  Returns how many are ready, 0 when the time passed.
int WaitSockets(SocketWatch* watches, std::size_t count, int ms);

// Readable (or closed) right now; the zero-time-out readability test.
bool SocketReadableNow(SocketHandle socket);

// Nagle's algorithm on a TCP socket, as TCP_NODELAY: *on true means small
// sends leave at once.  False (and nothing changed) when the handle is no
// TCP socket.
bool SocketNoDelay(SocketHandle socket, bool* on);
bool SetSocketNoDelay(SocketHandle socket, bool on);

void SocketShutdown(SocketHandle socket);  // both directions
void SocketClose(SocketHandle socket);
// Half-close: tell the peer nothing more will be sent.
void SocketShutdownSend(SocketHandle socket);

// Starting the socket library (Winsock; nothing to do on POSIX).  The other
// calls here start it themselves when they need it; the door's telnet line
// starts it once, as a door does, to report a failure.
bool SocketLibraryStart(int* error);
void SocketLibraryShutdown();

// Sockets made below are not inherited by programs this one starts, unless
// handed to SpawnProcess (spawn.h).

// Listen on address:port (port 0: any free port).  Returns the socket and
// the bound port, or none with *error set.
SocketHandle ListenTcp(const std::string& address, int port, int* boundPort, int* error);
// Wait up to `ms` for a connection and accept it.  None with *error 0 when
// none came in time, none with *error set on failure.  `peer`, when given,
// receives the caller's address as "a.b.c.d:port".
SocketHandle AcceptTcp(SocketHandle listener, int ms, int* error, std::string* peer = nullptr);
// Connect to address:port, waiting at most `ms`.  None with *error set on
// failure.
SocketHandle ConnectTcp(const std::string& address, int port, int ms, int* error);

}  // namespace platform
