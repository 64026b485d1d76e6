// Wall clock and monotonic clock, with the test clock seam.
#include "platform/clock.h"

#include <time.h>

#include <atomic>
#include <mutex>

namespace platform {
namespace {
std::mutex g_testClockMutex;
std::atomic<bool> g_testClockSet{false};
ClockReading g_testClock;
}  // namespace

ClockReading LocalTimeNow() {
  if (g_testClockSet.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(g_testClockMutex);
    return g_testClock;
  }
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

void SetTestClock(const ClockReading& reading) {
  std::lock_guard<std::mutex> lock(g_testClockMutex);
  g_testClock = reading;
  g_testClockSet.store(true, std::memory_order_release);
}

void ClearTestClock() { g_testClockSet.store(false, std::memory_order_release); }

std::int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace platform
