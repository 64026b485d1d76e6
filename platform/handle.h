#pragma once
// Operating-system objects as the code above platform/ holds them: opaque,
// pointer-sized values (a descriptor on POSIX, a HANDLE or a SOCKET on
// Windows).  Only platform/ looks inside; everyone else stores, copies and
// compares them, and asks whether one is there at all.
#include <compare>
#include <cstdint>

namespace platform {

template <typename Kind>
class OsHandle {
 public:
  // No object.
  constexpr OsHandle() = default;
  constexpr bool Valid() const { return value_ != kNoValue; }
  friend constexpr bool operator==(OsHandle, OsHandle) = default;
  friend constexpr auto operator<=>(OsHandle, OsHandle) = default;

  // For platform/ only: to and from the operating system's own value.
  static constexpr OsHandle FromNative(std::intptr_t value) {
    OsHandle handle;
    handle.value_ = value;
    return handle;
  }
  constexpr std::intptr_t Native() const { return value_; }

 private:
  static constexpr std::intptr_t kNoValue = -1;
  std::intptr_t value_ = kNoValue;
};

// Something a wait can watch: an event, the signal wake, the keyboard.
using WaitHandle = OsHandle<struct WaitHandleKind>;
// A TCP socket.
using SocketHandle = OsHandle<struct SocketHandleKind>;
// Standard input or output, or whatever stands in for them: a pipe, a
// socket, a terminal, a file.
using StreamHandle = OsHandle<struct StreamHandleKind>;
// A child process.
using ProcessHandle = OsHandle<struct ProcessHandleKind>;
// A lock on a file (file_lock.h).
using LockHandle = OsHandle<struct LockHandleKind>;
// The object that carries the caller's line as a board names it: the socket
// or the serial port it hands to the door (by number, in door32.sys), or a
// port the door opened.
using LineHandle = OsHandle<struct LineHandleKind>;

// The line handle a board wrote into its drop file; a negative number names
// none.
constexpr LineHandle LineHandleFromNumber(std::int64_t number) {
  return number < 0 ? LineHandle() : LineHandle::FromNative(static_cast<std::intptr_t>(number));
}
// The number a board writes into a drop file for `line`; -1 for none.
constexpr std::int64_t LineHandleNumber(LineHandle line) {
  return line.Valid() ? static_cast<std::int64_t>(line.Native()) : -1;
}
// The line that `object` (a socket, a stream) carries, as a board names it.
template <typename Kind>
constexpr LineHandle AsLine(OsHandle<Kind> object) {
  return object.Valid() ? LineHandle::FromNative(object.Native()) : LineHandle();
}

}  // namespace platform
