#pragma once
// Bounded waits and timing for tests of threaded code: poll a condition
// with a deadline, never a sleep of a fixed time.
#include <chrono>
#include <functional>
#include <thread>

using Clock = std::chrono::steady_clock;

// A deadline that only bounds a hang: far beyond what a loaded 2-core
// machine needs, so it is never reached when the test passes.
constexpr int kHangMs = 30000;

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
