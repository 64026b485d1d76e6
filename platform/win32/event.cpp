// Manual-reset events over Win32 event objects, which WaitForMultipleObjects
// watches together with sockets, ports and the console.
//
// The flag is sequentially consistent on purpose.  A thread that writes a
// request (Terminate, say) and then calls Set may find the flag already set
// and skip the call; the waiter that resets the flag and then reads the
// request must then see it.  With acquire/release alone it might not.
#include <windows.h>

#include "platform/event.h"
#include "platform/win32/native.h"

namespace platform {

Event::~Event() { Close(); }

bool Event::Create(bool signalled) {
  Close();
  handle_ = WaitHandleOf(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!handle_.Valid()) return false;
  set_.store(false, std::memory_order_seq_cst);
  if (signalled) Set();
  return true;
}

void Event::Set() {
  if (set_.load(std::memory_order_seq_cst) || !handle_.Valid()) return;
  std::lock_guard<std::mutex> lock(change_);
  if (set_.load(std::memory_order_seq_cst)) return;
  SetEvent(NativeHandle(handle_));
  set_.store(true, std::memory_order_seq_cst);
}

void Event::Reset() {
  if (!set_.load(std::memory_order_seq_cst) || !handle_.Valid()) return;
  std::lock_guard<std::mutex> lock(change_);
  if (!set_.load(std::memory_order_seq_cst)) return;
  set_.store(false, std::memory_order_seq_cst);
  ResetEvent(NativeHandle(handle_));
}

bool Event::Wait(int ms) const {
  if (IsSet()) return true;
  if (!handle_.Valid()) return false;
  const DWORD r = WaitForSingleObject(NativeHandle(handle_), ms > 0 ? static_cast<DWORD>(ms) : 0);
  return r == WAIT_OBJECT_0 || IsSet();
}

// Windows waits in whole milliseconds: a pause shorter than one gives the
// processor away once instead, which is what a caller waiting a moment for
// more work wants.
bool Event::WaitMicroseconds(long us) const {
  if (IsSet()) return true;
  if (!handle_.Valid()) return false;
  if (us >= 1000) return Wait(static_cast<int>(us / 1000));
  Sleep(0);
  return IsSet();
}

void Event::Close() {
  if (handle_.Valid()) {
    CloseHandle(NativeHandle(handle_));
    handle_ = WaitHandle();
  }
  set_.store(false, std::memory_order_seq_cst);
}

}  // namespace platform

namespace platform {

int WaitAnyEvent(std::initializer_list<const Event*> events, int ms) {
  HANDLE handles[MAXIMUM_WAIT_OBJECTS];
  DWORD n = 0;
  for (const Event* e : events) {
    if (e != nullptr && e->Waitable().Valid() && n < MAXIMUM_WAIT_OBJECTS) {
      handles[n++] = NativeHandle(e->Waitable());
    }
  }
  const DWORD wait = ms > 0 ? static_cast<DWORD>(ms) : 0;
  if (n > 0) {
    WaitForMultipleObjects(n, handles, FALSE, wait);
  } else {
    Sleep(wait);
  }
  int mask = 0;
  int bit = 1;
  for (const Event* e : events) {
    if (e != nullptr && e->IsSet()) mask |= bit;
    bit <<= 1;
  }
  return mask;
}

}  // namespace platform
