// The door's clock: the operating system's local time, or the test clock
// while a test has set one.
#include "platform/clock.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace platform {
namespace {

constexpr std::int64_t kMsPerDay = 24LL * 60 * 60 * 1000;

std::mutex g_testClockMutex;
std::atomic<bool> g_testClockSet{false};
std::int64_t g_testClockMs = 0;  // since midnight, under the mutex

}  // namespace

ClockReading LocalTimeNow() {
  if (g_testClockSet.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(g_testClockMutex);
    const auto seconds = static_cast<int>(g_testClockMs / 1000);
    return ClockReading{seconds / 3600, seconds / 60 % 60, seconds % 60,
                        static_cast<int>(g_testClockMs % 1000 / 10)};
  }
  return SystemLocalTime();
}

void SetTestClock(const ClockReading& reading) {
  std::lock_guard<std::mutex> lock(g_testClockMutex);
  g_testClockMs = ((reading.hour * 60LL + reading.minute) * 60 + reading.second) * 1000 +
                  reading.hundredths * 10LL;
  g_testClockSet.store(true, std::memory_order_release);
}

void ClearTestClock() { g_testClockSet.store(false, std::memory_order_release); }

bool TestClockSet() { return g_testClockSet.load(std::memory_order_acquire); }

void AdvanceTestClock(int ms) {
  if (!TestClockSet() || ms <= 0) return;
  std::lock_guard<std::mutex> lock(g_testClockMutex);
  g_testClockMs = (g_testClockMs + ms) % kMsPerDay;
}

}  // namespace platform
