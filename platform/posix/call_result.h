#pragma once
// The one result shape of line calls from a POSIX data call.
#include <sys/types.h>

#include <cerrno>
#include <cstdint>

#include "platform/io_result.h"

namespace platform {

// The result of a read, write, recv or send that returned `n`; errno must
// still be the call's when `n` is negative.
inline IoResult CallResult(ssize_t n) {
  if (n < 0) return IoFailure(errno);
  IoResult r;
  r.count = static_cast<std::int32_t>(n);
  return r;
}

}  // namespace platform
