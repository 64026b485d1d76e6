#pragma once
// Keys from both sides, cursor-key flags, and the session limits enforced
// while the door waits for a key.
#include <cstdint>

// Give up the processor until something may have changed: input from
// either side, or the next tick of the session clock.
void DoorIdle();
// A key waits on either side (not consumed); stamps LastKeyTime.
bool DoorKeyAvailable();
// Wait for a key the way DoorReadKey does, enforcing the limits and the
// carrier on every pass, without taking the key.
void DoorWaitForKey();
// The next key from either side, after the waiting and the limit checks.
// 0 is no character: a cursor key (see its flag), DEL, a sysop key in chat,
// or any other control sequence the caller's terminal sent, which is one
// key however it came in pieces.
std::uint8_t DoorReadKey();
void CheckSessionLimits();
bool ConnectionLost();
[[noreturn]] void CarrierDropExit();

// How long a caller's ESC waits for the rest of its sequence, per try.
constexpr int kEscapeWaitMs = 60;
constexpr int kEscapeWaitTries = 4;
