#pragma once
// Inside platform/posix only: the descriptor behind a platform handle.
#include "platform/event.h"
#include "platform/handle.h"

namespace platform {

template <typename Kind>
int DescriptorOf(OsHandle<Kind> handle) {
  return handle.Valid() ? static_cast<int>(handle.Native()) : -1;
}

template <typename Kind>
OsHandle<Kind> HandleOfDescriptor(int fd) {
  return fd >= 0 ? OsHandle<Kind>::FromNative(fd) : OsHandle<Kind>();
}

// The descriptor poll() watches for an event; -1 without one.
inline int EventDescriptor(const Event* event) {
  return event != nullptr ? DescriptorOf(event->Waitable()) : -1;
}

}  // namespace platform
