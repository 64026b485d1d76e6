#pragma once
// The result of one read or write on a line: a socket, a serial port, or
// standard input and output.  Every such call here returns it, so a driver
// reads one shape whatever carries its bytes.
#include <cstdint>

namespace platform {

// Why a call moved no bytes.
enum class IoError {
  None,        // the call went through and moved `count` bytes (see IoResult)
  WouldBlock,  // nothing could move without waiting; try after the next wait
  Gone,        // the connection is gone: reset, hung up, broken pipe
  Other,       // any other failure
};

struct IoResult {
  // Bytes moved; 0 whenever `error` is not None.  A read that went through
  // and moved nothing found a stream at its end (a socket or standard
  // input closed by the other side) or, on a serial port, nothing received.
  std::int32_t count = 0;
  IoError error = IoError::None;
  // The platform's own code for the failure, for messages; 0 without one.
  int code = 0;

  bool Failed() const { return error == IoError::Gone || error == IoError::Other; }
};

// The result of a call that failed with the platform's error `code`,
// classified.
IoResult IoFailure(int code);

}  // namespace platform
