// Pauses, tones and the time of day for the door.
#include "util/door_clock.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "platform/wait.h"
#include "screen/presenter/link.h"
#include "screen/presenter/presenter.h"

// The door's clock is a test's while one is set: the pause then moves it on
// and returns at once.
void SleepMs(int ms) {
  if (platform::TestClockSet()) {
    platform::AdvanceTestClock(ms);
    return;
  }
  platform::SleepMs(ms);
}

void PauseWithoutDrawing(int ms) {
  if (platform::TestClockSet()) {
    platform::AdvanceTestClock(ms);
    return;
  }
  platform::PauseMs(ms);
}

void SoundTone(int hz, int ms) {
  // The picture first, so what the tone is about is already on screen.
  PresenterFlush();
  if (hz > 0 && PresenterOnTerminal() && platform::SpeakerTone(hz, ms)) return;
  // Nobody to hear it (no speaker, no terminal): nothing to wait for, so a
  // headless door that cannot start tells its board at once.
  if (ConsoleIsHeadless()) return;
  // No speaker: the terminal's bell stands in for the tone.
  if (hz > 0) {
    PresenterQueueBell();
    PresenterFlush();
  }
  platform::SleepMs(ms);
}

platform::ClockReading LocalTime() { return platform::LocalTimeNow(); }
