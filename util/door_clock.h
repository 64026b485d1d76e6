#pragma once
// The door's clock as door code uses it: its pauses and the time of day.
// While a test clock is set (platform/clock.h) a pause moves that clock on
// instead of waiting, so tests of timed behaviour never wait.
#include "platform/clock.h"

// A pause of the door's own (the hang-up's waits, the file open's retries):
// `ms` on the door's clock, the sysop's picture brought up to date first
// (platform::WaitMs).
void SleepMs(int ms);
// The same pause without drawing the picture on the sysop's terminal first
// (the start-up's file opens, before anything is shown).
void PauseWithoutDrawing(int ms);
// The local time of day: hour, minute, second, hundredths.
platform::ClockReading LocalTime();
