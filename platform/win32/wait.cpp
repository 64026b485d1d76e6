// Main-thread waits with WaitForMultipleObjects: on the keyboard (the
// console's input handle), on the input wake event set by the line's
// threads, and on the console control events.  While the sysop's console
// is shown, a wait also looks at the console's size whenever it starts or
// wakes: a console reports a change of its buffer's size (the keyboard's
// handle wakes the wait for it), but not always a change of its window,
// which is then seen at the next wait (the door's idle waits last a second
// at most).  The fronts and the state they share are in platform/wait.cpp.
#include <windows.h>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "platform/wait_object.h"
#include "platform/win32/native.h"
#include "platform/win32/wake_events.h"

namespace platform {
namespace {

HANDLE WakeEvent() {
  static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

// Windows times waits in steps of its timer tick, about 16 ms unless asked
// for 1 ms; the door's pauses of a few milliseconds need the finer tick.
void UseFineTimer() {
  static const bool done = [] {
    using TimeBeginPeriod = UINT(WINAPI*)(UINT);
    HMODULE winmm = LoadLibraryA("winmm.dll");
    if (winmm == nullptr) return false;
    auto begin = reinterpret_cast<TimeBeginPeriod>(
        reinterpret_cast<void*>(GetProcAddress(winmm, "timeBeginPeriod")));
    if (begin != nullptr) begin(1);
    return true;
  }();
  (void)done;
}

}  // namespace

void ActOnSignal() {
  const int sig = PendingSignal();
  if (sig == 0) return;
  // The event stays set otherwise, and every later wait (the exit
  // procedures wait too) would return at once.
  if (ConsoleSignalEvent() != nullptr) ResetEvent(ConsoleSignalEvent());
  if (!ProcessIsHalting()) HaltProcess(128 + sig);
}

// WaitForMultipleObjects on the given sources.
void WaitForSources(long long deadline, WaitSources sources) {
  UseFineTimer();
  const bool withInput = sources != WaitSources::SignalsOnly;
  const bool withKeyboard = sources == WaitSources::WakeAndKeyboard;
  for (;;) {
    const ResizeHook resizeHook = CurrentResizeHook();
    if (resizeHook != nullptr && TerminalTakeResize()) resizeHook();
    const WaitHandle keyboard = KeyboardWaitable();
    const long long keyboardDeadline = KeyboardDeadline();
    const long long now = MonotonicMs();
    long long until = deadline;
    if (withKeyboard && keyboardDeadline >= 0 && keyboardDeadline < until) {
      until = keyboardDeadline;
    }
    const DWORD timeout = until > now ? static_cast<DWORD>(until - now) : 0;
    HANDLE handles[3];
    DWORD n = 0;
    const DWORD signalIndex = ConsoleSignalEvent() != nullptr ? n : MAXIMUM_WAIT_OBJECTS;
    if (ConsoleSignalEvent() != nullptr) handles[n++] = ConsoleSignalEvent();
    if (withInput) {
      if (WakeEvent() != nullptr) handles[n++] = WakeEvent();
      if (withKeyboard && keyboard.Valid()) handles[n++] = NativeHandle(keyboard);
    }
    DWORD r = WAIT_TIMEOUT;
    if (n > 0) {
      r = WaitForMultipleObjects(n, handles, FALSE, timeout);
    } else {
      Sleep(timeout);
    }
    ActOnSignal();
    const bool signalled = r >= WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + n;
    if (signalled && withInput && r - WAIT_OBJECT_0 != signalIndex) return;
    if (r == WAIT_FAILED) Sleep(timeout);
    if (MonotonicMs() >= until) return;
  }
}

void SignalInputWakeObject() { SetEvent(WakeEvent()); }
void ClearInputWakeObject() { ResetEvent(WakeEvent()); }

}  // namespace platform
