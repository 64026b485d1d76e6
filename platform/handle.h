#pragma once
// Operating-system objects as the code above platform/ holds them: opaque,
// pointer-sized values (a descriptor on POSIX, a HANDLE or a SOCKET on
// Windows).  Only platform/ looks inside; everyone else stores, copies and
// compares them, and asks whether one is there at all.
#include <cstdint>

namespace platform {

template <typename Kind>
class OsHandle {
 public:
  // No object.
  constexpr OsHandle() = default;
  constexpr bool Valid() const { return value_ != kNoValue; }
  friend constexpr bool operator==(OsHandle, OsHandle) = default;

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

}  // namespace platform
