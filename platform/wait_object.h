#pragma once
// Inside platform/ only: what each platform gives the main thread's waits
// (platform/wait.cpp keeps the hooks, the keyboard's waitable and deadline,
// the input wake's flag and the fronts of the waits, the same everywhere).
// The platform's wait.cpp defines the functions below.
#include "platform/handle.h"
#include "platform/wait.h"

namespace platform {

// What a wait watches besides the end of its time.
enum class WaitSources { SignalsOnly, Wake, WakeAndKeyboard };

// The state wait.cpp keeps, as the platform's wait reads it.
ResizeHook CurrentResizeHook();
WaitHandle KeyboardWaitable();
long long KeyboardDeadline();  // -1 for none

// Halts the process with 128 + signal when a signal is pending and the
// process is not halting yet; a pending signal's wake is emptied either way,
// so that later waits do not see it ready again.
void ActOnSignal();

// Waits until `deadline` (MonotonicMs() time) or, unless only signals are
// watched, until one of the sources is ready; the keyboard's deadline ends
// a wait that watches the keyboard.  A pending signal is acted on, and a
// size change of the terminal calls the resize hook without ending the wait.
void WaitForSources(long long deadline, WaitSources sources);

// The operating system's object behind the input wake: set when the flag is
// raised, cleared when it is taken down.
void SignalInputWakeObject();
void ClearInputWakeObject();

}  // namespace platform
