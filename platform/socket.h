#pragma once
// TCP sockets as the line drivers and the board stand-in use them.  Data
// calls never block and never raise SIGPIPE; an interrupted call is retried.
// Error codes are the platform's (errno).
#include <string>

#include "platform/io_result.h"

namespace platform {

class Event;

// Receive up to `count` bytes without waiting; 0 bytes moved: the peer
// closed the connection.
IoResult SocketReceive(int fd, void* buffer, int count);
// The same, leaving the bytes in the socket.
IoResult SocketPeek(int fd, void* buffer, int count);
// Send up to `count` bytes without waiting.
IoResult SocketSend(int fd, const void* buffer, int count);
// Send all `count` bytes, waiting at most `ms` in total for room.  True when
// everything went out.
bool SocketSendAll(int fd, const void* buffer, int count, int ms);

// What WaitSocket reports (a mask); 0 means the time-out passed.
constexpr int kSocketReady = 1;  // readable (or writable), closed or failed
constexpr int kEventSet = 2;

// Wait up to `ms` until the socket is readable (`forWrite`: writable) or
// the event is signalled.  Hang-ups and errors count as ready, so a receive
// or send then reports them.  fd < 0 or event null leaves that source out.
int WaitSocket(int fd, bool forWrite, const Event* event, int ms);

// Readable (or closed) right now; the zero-time-out readability test.
bool SocketReadableNow(int fd);

// Nagle's algorithm on a TCP socket, as TCP_NODELAY: *on true means small
// sends leave at once.  False (and nothing changed) when the descriptor is
// no TCP socket.
bool SocketNoDelay(int fd, bool* on);
bool SetSocketNoDelay(int fd, bool on);

void SocketShutdown(int fd);  // both directions
void SocketClose(int fd);
// Half-close: tell the peer nothing more will be sent.
void SocketShutdownSend(int fd);

// Starting the socket library: nothing to do on this platform; true.
bool SocketLibraryStart(int* error);
void SocketLibraryShutdown();

// Listen on address:port (port 0: any free port).  Returns the descriptor
// (close-on-exec) and the bound port, or -1 with *error set.
int ListenTcp(const std::string& address, int port, int* boundPort, int* error);
// Wait up to `ms` for a connection and accept it (close-on-exec).  -1 with
// *error 0 when none came in time, -1 with *error set on failure.
int AcceptTcp(int listenFd, int ms, int* error);

}  // namespace platform
