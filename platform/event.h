#pragma once
// A manual-reset event that a thread can wait on together with a socket.
// It stays signalled from Set until Reset.  Set and Reset cost one atomic
// operation when the event is already in the asked state; only a change of
// state touches the operating system's object behind it, so polling code
// may set it freely.
#include <atomic>
#include <initializer_list>
#include <mutex>

#include "platform/handle.h"

namespace platform {

class Event {
 public:
  Event() = default;
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Makes the event in the given state; false when the platform made none.
  bool Create(bool signalled);
  void Set();
  void Reset();
  bool IsSet() const { return set_.load(); }
  // Waits up to `ms` (negative counts as 0) for the event; true when it is
  // signalled.  Does not reset it.
  bool Wait(int ms) const;
  // The same with a time-out in microseconds, for pauses shorter than 1 ms.
  bool WaitMicroseconds(long us) const;
  // Releases the operating system's object; the event is gone afterwards.
  void Close();

  // What a wait on several sources watches (see socket.h): ready exactly
  // while the event is signalled; none when there is no event.
  WaitHandle Waitable() const { return handle_; }

 private:
  std::atomic<bool> set_{false};
  std::mutex change_;
  WaitHandle handle_;
};

// Waits up to `ms` until one of `events` (null ones are left out) is
// signalled.  The mask of those that are (bit i for the i-th), 0 when the
// time passed.
int WaitAnyEvent(std::initializer_list<const Event*> events, int ms);

}  // namespace platform
