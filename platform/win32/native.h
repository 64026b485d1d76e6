#pragma once
// Inside platform/win32 only: the HANDLE behind a platform handle and back.
#include <windows.h>

#include "platform/handle.h"

namespace platform {

template <typename Kind>
HANDLE NativeHandle(OsHandle<Kind> handle) {
  return handle.Valid() ? reinterpret_cast<HANDLE>(handle.Native()) : nullptr;
}

// Null and INVALID_HANDLE_VALUE both mean that there is none.
template <typename Kind>
OsHandle<Kind> HandleOf(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return OsHandle<Kind>();
  return OsHandle<Kind>::FromNative(reinterpret_cast<std::intptr_t>(handle));
}

inline WaitHandle WaitHandleOf(HANDLE handle) { return HandleOf<WaitHandleKind>(handle); }

}  // namespace platform
