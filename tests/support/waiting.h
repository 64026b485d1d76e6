#pragma once
// Bounded waits and timing for tests of threaded code: poll a condition
// with a deadline, never a sleep of a fixed time.
#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

using Clock = std::chrono::steady_clock;

inline long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// True once `done` holds; false when `ms` passed first.
inline bool WaitUntil(const std::function<bool()>& done, int ms) {
  const auto start = Clock::now();
  while (!done()) {
    if (MsSince(start) > ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Processor time this test process has used, in seconds.
inline double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }
