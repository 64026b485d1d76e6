#pragma once
// A manual-reset event that wakes a driver thread or reports that it has
// finished.  Before Create (and after CloseHandle) there is no event: every
// operation then does nothing and a wait reports "not signalled".
#include <memory>

#include "platform/event.h"

class CommEvent {
 public:
  CommEvent() = default;
  // Signals the event first, so that a thread still waiting wakes up.
  ~CommEvent();
  CommEvent(const CommEvent&) = delete;
  CommEvent& operator=(const CommEvent&) = delete;

  // A new event in the given state; true when one was made.
  bool Create(bool signalled);
  void Set();
  void Reset();
  // True only when the event was signalled within `ms`.
  bool WaitFor(int ms);
  void CloseHandle();

  bool Exists() const { return event_ != nullptr; }
  // For a wait on the event together with a socket; null without an event.
  const platform::Event* Platform() const { return event_.get(); }

 private:
  std::unique_ptr<platform::Event> event_;
};
