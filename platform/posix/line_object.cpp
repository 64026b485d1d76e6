// What a board's descriptor is: fstat for its type, the socket options for
// a socket's family and type.
#include "platform/line_object.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/descriptor.h"

namespace platform {
namespace {

int SocketOption(int fd, int option) {
  int value = -1;
  socklen_t size = sizeof value;
  if (getsockopt(fd, SOL_SOCKET, option, &value, &size) != 0) return -1;
  return value;
}

LineObject SocketKind(int fd) {
  const int type = SocketOption(fd, SO_TYPE);
  const int family = SocketOption(fd, SO_DOMAIN);
  if (family == AF_UNIX) return LineObject::LocalSocket;
  if (type == SOCK_DGRAM) return LineObject::DatagramSocket;
  const bool internet = family == AF_INET || family == AF_INET6;
  if (internet && type == SOCK_STREAM && SocketOption(fd, SO_PROTOCOL) == IPPROTO_TCP) {
    return LineObject::TcpStream;
  }
  return LineObject::OtherSocket;
}

}  // namespace

LineObject LineObjectOf(LineHandle line) {
  const int fd = DescriptorOf(line);
  if (fd < 0 || fcntl(fd, F_GETFD) < 0) return LineObject::NotOpen;
  struct stat st {};
  if (fstat(fd, &st) != 0) return LineObject::NotOpen;
  if (S_ISSOCK(st.st_mode)) return SocketKind(fd);
  if (isatty(fd) == 1) return LineObject::SerialLine;
  return LineObject::Other;
}

}  // namespace platform
