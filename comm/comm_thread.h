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
  // Lets go of a thread that did not finish when asked; it is not ended
  // (no thread can be ended safely from outside) and runs on to its own
  // end.  The drivers' threads are built never to need it: every wait in
  // their loops has a time-out and also watches the wake events a stop
  // sets, so StopThreads calls this only for a thread that is stuck inside
  // the system, and then leaves that thread the objects it uses.  The exit
  // code is kept for the drivers' calling shape and ignored.
  void Kill(std::int32_t exitCode);

  bool Running() const { return record_ != nullptr; }

 private:
  platform::ThreadRecord* record_ = nullptr;
};
