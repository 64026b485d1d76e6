// What a board's handle is on Windows: a socket as Winsock describes it
// (under Wine once the socket library knows the inherited socket), else
// what kind of file the handle is, and whether a character device is a
// comm port.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include "platform/line_object.h"
#include "platform/socket.h"

namespace platform {
namespace {

LineObject SocketKind(SOCKET s) {
  int type = 0;
  int size = sizeof type;
  if (getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) != 0) {
    return LineObject::NotOpen;
  }
  WSAPROTOCOL_INFOW info{};
  size = sizeof info;
  const bool described =
      getsockopt(s, SOL_SOCKET, SO_PROTOCOL_INFOW, reinterpret_cast<char*>(&info), &size) == 0;
  if (described && info.iAddressFamily == AF_UNIX) return LineObject::LocalSocket;
  if (type == SOCK_DGRAM) return LineObject::DatagramSocket;
  const bool internet =
      described && (info.iAddressFamily == AF_INET || info.iAddressFamily == AF_INET6);
  if (internet && type == SOCK_STREAM && info.iProtocol == IPPROTO_TCP) {
    return LineObject::TcpStream;
  }
  return LineObject::OtherSocket;
}

}  // namespace

LineObject LineObjectOf(LineHandle line) {
  if (!line.Valid()) return LineObject::NotOpen;
  const SocketHandle socket = BoardSocket(line);
  if (socket.Valid()) {
    const LineObject kind = SocketKind(static_cast<SOCKET>(socket.Native()));
    if (kind != LineObject::NotOpen) return kind;
  }
  HANDLE handle = reinterpret_cast<HANDLE>(line.Native());
  SetLastError(NO_ERROR);
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return LineObject::NotOpen;
  if (type == FILE_TYPE_CHAR) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (GetCommState(handle, &dcb)) return LineObject::SerialLine;
  }
  return LineObject::Other;
}

}  // namespace platform
