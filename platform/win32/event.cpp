// The object behind an event on Windows: a manual-reset event object, which
// WaitForMultipleObjects watches together with sockets, ports and the
// console; and the waits on events.
#include <windows.h>

#include "platform/event.h"
#include "platform/event_object.h"
#include "platform/win32/native.h"

namespace platform {

WaitHandle NewEventObject() { return WaitHandleOf(CreateEventW(nullptr, TRUE, FALSE, nullptr)); }

void SignalEventObject(WaitHandle object) { SetEvent(NativeHandle(object)); }

void ClearEventObject(WaitHandle object) { ResetEvent(NativeHandle(object)); }

void CloseEventObject(WaitHandle object) { CloseHandle(NativeHandle(object)); }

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
  return SetEventsMask(events);
}

}  // namespace platform
