// The local time of day and the monotonic clock from clock_gettime.
#include <time.h>

#include "platform/clock.h"

namespace platform {

ClockReading SystemLocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  ClockReading r;
  r.hour = local.tm_hour;
  r.minute = local.tm_min;
  r.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second reads as :59
  r.hundredths = static_cast<int>(now.tv_nsec / 10000000);
  return r;
}

CalendarReading SystemLocalDateTime() {
  const time_t seconds = time(nullptr);
  tm local{};
  localtime_r(&seconds, &local);
  CalendarReading r;
  r.year = local.tm_year + 1900;
  r.month = local.tm_mon + 1;
  r.day = local.tm_mday;
  r.hour = local.tm_hour;
  r.minute = local.tm_min;
  r.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return r;
}

std::int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace platform
