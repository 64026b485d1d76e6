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

// The steady clock in milliseconds, for deadlines and measured times.
inline long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
      .count();
}

// What is left until `deadline` (a NowMs() time), in milliseconds; 0 once it
// has passed.
inline int LeftMs(long long deadline) {
  const long long left = deadline - NowMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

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
