// The door's clock: the operating system's local time, or the test clock
// while a test has set one.
#include "platform/clock.h"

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
  return SystemLocalTime();
}

void SetTestClock(const ClockReading& reading) {
  std::lock_guard<std::mutex> lock(g_testClockMutex);
  g_testClock = reading;
  g_testClockSet.store(true, std::memory_order_release);
}

void ClearTestClock() { g_testClockSet.store(false, std::memory_order_release); }

}  // namespace platform
