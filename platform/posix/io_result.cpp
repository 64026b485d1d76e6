// Classifying errno values for the one result shape of line calls.
#include "platform/io_result.h"

#include <cerrno>

namespace platform {

IoResult IoFailure(int code) {
  IoResult r;
  r.code = code;
  switch (code) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      r.error = IoError::WouldBlock;
      break;
    case ECONNRESET:
    case ECONNABORTED:
    case ENETRESET:
    case ENOTCONN:
    case EPIPE:
    case ESHUTDOWN:
    case ETIMEDOUT:
    case EIO:  // a terminal or port after a hang-up
    case ENXIO: r.error = IoError::Gone; break;
    default: r.error = IoError::Other; break;
  }
  return r;
}

}  // namespace platform
