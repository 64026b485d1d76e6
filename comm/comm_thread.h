#pragma once
// The handle of one driver thread.  A thread ends by returning from its entry
// procedure; nothing here ends a thread from outside.
#include <cstdint>

#include "platform/thread.h"

class CommThread {
 public:
  // Every driver thread asks for this stack size; the platform may raise it
  // (see platform/thread.h).
  static constexpr std::int32_t kStackBytes = 16384;

  CommThread() = default;
  ~CommThread() { CloseHandle(); }
  CommThread(const CommThread&) = delete;
  CommThread& operator=(const CommThread&) = delete;

  // Starts the thread at once; true when one was made.  The fourth value is
  // kept for the drivers' calling shape and ignored.
  bool Start(std::int32_t stackBytes, void (*entry)(void*), void* argument, std::int32_t unused);
  // Waits for a thread that has finished (or is about to) and releases it.
  void Join();
  // Releases the handle; the thread goes on running.
  void CloseHandle();
  // A thread cannot be ended safely from outside on this platform: the
  // handle is let go and the thread runs on to its own end.  The drivers'
  // loops never block without a time-out, so a stop does not need this.
  void Kill(std::int32_t exitCode);

  bool Running() const { return record_ != nullptr; }

 private:
  platform::ThreadRecord* record_ = nullptr;
};
