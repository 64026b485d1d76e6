#pragma once
// Keys from both sides, cursor-key flags, and the session limits enforced
// while the door waits for a key.
#include <cstdint>

#include "platform/clock.h"

// Returns once something may have changed, giving up the processor until
// then: input from either side (the line's threads and the keyboard wake
// the wait), or the next moment a limit may fall due (IdleWaitMs).  While a
// test clock is set (platform/clock.h) it moves that clock on by the wait
// instead of waiting.
void DoorIdle();
// How long DoorIdle waits at `now` when nothing arrives.  With a console,
// until the clock's next second.  Without one (a headless door: nobody
// watches), until the session clock's next minute, when the minutes left
// go down, or the inactivity limit's moment if that comes first: a door
// idle at its menu wakes about once a minute.
int IdleWaitMs(const platform::ClockReading& now, bool console);
// True when a key waits on either side (not taken), stamping LastKeyTime;
// otherwise false after one idle wait (DoorIdle), so that a loop around it
// does not spin.
bool DoorKeyAvailable();
// Returns once a key waits on either side, without taking it.  Enforces the
// limits and the carrier on every pass, as DoorReadKey does: a call that
// ends meanwhile ends the process from here.
void DoorWaitForKey();
// The next key from either side, after the waiting and the limit checks.
// 0 is no character: a cursor key (see its flag), DEL, a sysop key in chat,
// or any other control sequence the caller's terminal sent, which is one
// key however it came in pieces.
std::uint8_t DoorReadKey();
// Ends the process (exit code 0) with the limit's text to both screens when
// the time is up or the caller has been inactive too long; otherwise keeps
// the status bar's minutes up to date.
void CheckSessionLimits();
// True when the caller is gone: the carrier dropped, or in local mode the
// sysop hung up.
bool ConnectionLost();
// Ends the process with exit code 10 after the local "carrier dropped"
// message; the call's outcome is CarrierLost.
[[noreturn]] void CarrierDropExit();

// How long a caller's ESC waits for the rest of its sequence, per try.
constexpr int kEscapeWaitMs = 60;
constexpr int kEscapeWaitTries = 4;
