// Classifying Win32 and Winsock error codes for the one result shape of line
// calls.
// Winsock's header before windows.h, which would bring in the older one.
#include <winsock2.h>

#include <windows.h>

#include "platform/io_result.h"

namespace platform {

IoResult IoFailure(int code) {
  IoResult r;
  r.code = code;
  switch (code) {
    case WSAEWOULDBLOCK:
    case ERROR_IO_PENDING:
    case ERROR_NO_DATA:  // a non-blocking pipe with nothing in it
      r.error = IoError::WouldBlock;
      break;
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENETRESET:
    case WSAENOTCONN:
    case WSAESHUTDOWN:
    case WSAETIMEDOUT:
    case WSAEDISCON:
    case ERROR_BROKEN_PIPE:
    case ERROR_PIPE_NOT_CONNECTED:
    case ERROR_NETNAME_DELETED:  // a socket read as a file after a reset
    case ERROR_CONNECTION_ABORTED:
    case ERROR_OPERATION_ABORTED:
    case ERROR_DEVICE_REMOVED: r.error = IoError::Gone; break;
    default: r.error = IoError::Other; break;
  }
  return r;
}

}  // namespace platform
