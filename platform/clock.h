#pragma once
// The door's only source of time.  Everything that asks "what time is it"
// (the session clock, time limits, inactivity) reads LocalTimeNow, so tests
// can move the clock instead of waiting minutes.
#include <cstdint>

namespace platform {

// Local time of day as the PC clock gives it.
struct ClockReading {
  int hour = 0;        // 0-23
  int minute = 0;      // 0-59
  int second = 0;      // 0-59
  int hundredths = 0;  // 0-99
};

// The local time of day; while a test clock is set, that reading instead.
ClockReading LocalTimeNow();

// Test seam: from now on LocalTimeNow returns `reading` until changed again.
void SetTestClock(const ClockReading& reading);
// Back to the real clock.
void ClearTestClock();
// Whether a test clock is set.
bool TestClockSet();
// Moves a test clock that is set forward by `ms` (negative counts as 0),
// across midnight; the clock keeps whole milliseconds.  Nothing without one.
void AdvanceTestClock(int ms);

// The operating system's local time of day, never the test clock.
ClockReading SystemLocalTime();

// The local date and time of day to the second, for records that outlive
// the session (the call log).  Always the operating system's, never the
// test clock.
struct CalendarReading {
  int year = 0;    // four digits
  int month = 0;   // 1-12
  int day = 0;     // 1-31
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
  int second = 0;  // 0-59
};
CalendarReading SystemLocalDateTime();

// Milliseconds from an arbitrary fixed point; never goes backwards.
// Used for short waits and batching, never for the session clock.
std::int64_t MonotonicMs();

}  // namespace platform
