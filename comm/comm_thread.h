#pragma once
// The handle of one driver thread.  A thread ends by returning from its entry
// procedure; nothing here ends a thread from outside (no thread can be ended
// safely from outside).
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

  // Starts the thread at once, running `entry` with `argument`; true when
  // one was made.
  bool Start(std::int32_t stackBytes, void (*entry)(void*), void* argument);
  // Waits for a thread that has finished (or is about to) and releases it.
  void Join();
  // Releases the handle; the thread goes on running to its own end.  A
  // driver lets go of a thread that did not finish when asked this way
  // (QueuedComm::StopThreads).
  void CloseHandle();

  bool Running() const { return record_ != nullptr; }

 private:
  platform::ThreadRecord* record_ = nullptr;
};
