#pragma once
// A manual-reset event that a thread can wait on together with a socket.
// It stays signalled from Set until Reset.  Set and Reset cost one atomic
// operation when the event is already in the asked state; only a change of
// state touches the descriptor behind it, so polling code may set it freely.
#include <atomic>
#include <mutex>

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
  // Releases the descriptor; the event is gone afterwards.
  void Close();

  // The descriptor that is readable exactly while the event is signalled,
  // for a wait on several sources (see socket.h); -1 when there is none.
  int Descriptor() const { return fd_; }

 private:
  std::atomic<bool> set_{false};
  std::mutex change_;
  int fd_ = -1;
};

}  // namespace platform
