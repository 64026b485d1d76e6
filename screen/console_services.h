#pragma once
// Pauses, tones and the time of day for the door.
#include "platform/clock.h"

void SleepMs(int ms);
void SoundTone(int hz, int ms);
platform::ClockReading LocalTime();
