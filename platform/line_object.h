#pragma once
// What the object behind a line handle is, told without reading or writing
// it: a board names the caller's line by a number in its drop file, and a
// number that names no connection, or a connection of the wrong kind,
// must be refused before the door takes it for a caller.
#include "platform/handle.h"

namespace platform {

enum class LineObject {
  NotOpen,         // the number names nothing this process has open
  TcpStream,       // a TCP connection (IPv4 or IPv6): a telnet line
  DatagramSocket,  // a UDP (or other datagram) socket
  LocalSocket,     // a socket of this machine only (unix domain, a socket pair)
  OtherSocket,     // any other socket
  SerialLine,      // a serial port (on POSIX also a pseudo-terminal standing in for one)
  Other,           // open, but none of these: a file, a pipe, a console
};

// What `line` is; NotOpen for no handle at all.
LineObject LineObjectOf(LineHandle line);

}  // namespace platform
