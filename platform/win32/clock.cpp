// The local time of day from GetLocalTime, and the monotonic clock from the
// performance counter (GetTickCount64 moves in steps of about 16 ms, too
// coarse for the millisecond waits built on it).
#include <windows.h>

#include "platform/clock.h"

namespace platform {

ClockReading SystemLocalTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  ClockReading r;
  r.hour = now.wHour;
  r.minute = now.wMinute;
  r.second = now.wSecond > 59 ? 59 : now.wSecond;
  r.hundredths = now.wMilliseconds / 10;
  return r;
}

CalendarReading SystemLocalDateTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  CalendarReading r;
  r.year = now.wYear;
  r.month = now.wMonth;
  r.day = now.wDay;
  r.hour = now.wHour;
  r.minute = now.wMinute;
  r.second = now.wSecond > 59 ? 59 : now.wSecond;
  return r;
}

std::int64_t MonotonicMs() {
  static const std::int64_t frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f.QuadPart > 0 ? static_cast<std::int64_t>(f.QuadPart) : 1;
  }();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const auto ticks = static_cast<std::int64_t>(now.QuadPart);
  // Whole seconds and the rest apart, so the product cannot overflow.
  return ticks / frequency * 1000 + ticks % frequency * 1000 / frequency;
}

}  // namespace platform
