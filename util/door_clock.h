#pragma once
// Pauses, tones and the time of day for the door.
#include "platform/clock.h"

// A pause of the door's own (the hang-up's waits, the file open's retries):
// `ms` on the door's clock.  While a test clock is set (platform/clock.h)
// it moves that clock on by `ms` instead of waiting.
void SleepMs(int ms);
// The same pause without drawing the picture on the sysop's terminal first
// (the start-up's file opens, before anything is shown).
void PauseWithoutDrawing(int ms);
void SoundTone(int hz, int ms);
platform::ClockReading LocalTime();
