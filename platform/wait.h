#pragma once
// How the main thread waits.  Every main-thread wait goes through here, so
// that pending signals are acted on and the sysop's terminal is brought up to
// date before the door sleeps.  "A pending signal halts the process from
// here" below means HaltProcess(128 + signal); once the process is halting
// (its exit procedures wait too), a signal does not halt it again.
#include "platform/handle.h"

namespace platform {

// Called before every wait (the local console flushes its picture).
using BeforeWaitHook = void (*)();
void SetBeforeWaitHook(BeforeWaitHook hook);

// Called from inside any wait, at once, when the sysop's terminal has
// changed size (terminal.h), so the picture is redrawn at the new size even
// in the middle of a pause; the wait then goes on.  nullptr: size changes
// are not looked at.  On Windows, whose console need not report a change
// of its window, a wait looks at the size whenever it starts or wakes.
using ResizeHook = void (*)();
void SetResizeHook(ResizeHook hook);

// A source of input the main thread waits on besides the input wake event:
// the local keyboard registers what becomes ready when a key is typed.  No
// handle removes it.
void SetKeyboardWaitable(WaitHandle keyboard);
// The keyboard's own deadline (a lone ESC waiting to become a key): a wait
// never lasts past it.  -1 for none.  MonotonicMs() time.
void SetKeyboardDeadline(long long monotonicMs);

// Waits up to `ms` milliseconds, returning early when the keyboard is
// ready, the input wake event is set, or the keyboard deadline passes.  A
// pending signal halts the process from here.
void WaitForInput(int ms);

// Waits `ms` milliseconds; input does not end it.  A pending signal halts
// the process from here.
void WaitMs(int ms);

// WaitMs without bringing the sysop's picture up to date first (the hook
// above is not called): for the start-up's file opens, which come before
// anything is drawn.  A pending signal halts the process from here.
void PauseMs(int ms);

// Wait up to `ms` for the input wake event alone (the keyboard is not
// looked at): for a main thread that waits on a line's thread.  A pending
// signal halts the process from here.
void WaitForWake(int ms);

// Thread-safe: something arrived for the main thread (bytes received, the
// connection changed).  Wakes a WaitForInput.
void SetInputWake();
// Main thread: forget earlier wakes before looking at the sources again.
// A pending signal is one of the sources: it halts the process from here as
// from the waits, so that a door kept busy (a caller who types without a
// pause) ends at its next look, not only once it has nothing to do.
void ResetInputWake();

}  // namespace platform
