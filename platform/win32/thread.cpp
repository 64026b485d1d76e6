// Threads over _beginthreadex, so the C run-time library is set up for each.
// No thread is ever terminated from outside: the drivers' loops only block
// with a time-out, so a stop always finds them finished.
#include <process.h>
#include <windows.h>

#include <cstdint>
#include <new>

#include "platform/thread.h"

namespace platform {

struct ThreadRecord {
  HANDLE handle;
};

namespace {

// Windows commits stacks a page at a time.
constexpr std::size_t kPageBytes = 4096;

struct StartInfo {
  ThreadEntryProc entry;
  void* argument;
};

unsigned __stdcall Trampoline(void* raw) {
  StartInfo info = *static_cast<StartInfo*>(raw);
  delete static_cast<StartInfo*>(raw);
  info.entry(info.argument);
  return 0;
}

}  // namespace

std::size_t ThreadStackBytes(std::size_t stackBytes) {
  const std::size_t size = stackBytes < kPageBytes ? kPageBytes : stackBytes;
  return (size + kPageBytes - 1) / kPageBytes * kPageBytes;
}

ThreadRecord* StartThread(std::size_t stackBytes, ThreadEntryProc entry, void* argument) {
  if (entry == nullptr) return nullptr;
  auto* info = new StartInfo{entry, argument};
  // The size is what is committed at once; the reserve is the program's
  // default, so a deeper call (a system message text) still fits.
  const std::uintptr_t handle = _beginthreadex(
      nullptr, static_cast<unsigned>(ThreadStackBytes(stackBytes)), Trampoline, info, 0, nullptr);
  if (handle == 0) {
    delete info;
    return nullptr;
  }
  return new ThreadRecord{reinterpret_cast<HANDLE>(handle)};
}

void JoinThread(ThreadRecord* thread) {
  if (thread == nullptr) return;
  WaitForSingleObject(thread->handle, INFINITE);
  CloseHandle(thread->handle);
  delete thread;
}

void DetachThread(ThreadRecord* thread) {
  if (thread == nullptr) return;
  CloseHandle(thread->handle);
  delete thread;
}

}  // namespace platform
