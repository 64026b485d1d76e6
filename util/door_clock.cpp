// The door's pauses on its clock, and the time of day.
#include "util/door_clock.h"

#include "platform/clock.h"
#include "platform/wait.h"

void SleepMs(int ms) {
  if (platform::TestClockSet()) {
    platform::AdvanceTestClock(ms);
    return;
  }
  platform::WaitMs(ms);
}

void PauseWithoutDrawing(int ms) {
  if (platform::TestClockSet()) {
    platform::AdvanceTestClock(ms);
    return;
  }
  platform::PauseMs(ms);
}

platform::ClockReading LocalTime() { return platform::LocalTimeNow(); }
