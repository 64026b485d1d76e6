// Manual-reset events: the flag and the rules of Set and Reset, the same on
// every platform, over the operating system's object that each platform
// gives (event_object.h).
//
// The flag is sequentially consistent on purpose.  A thread that writes a
// request (Terminate, say) and then calls Set may find the flag already set
// and skip the call; the waiter that resets the flag and then reads the
// request must then see it.  With acquire/release alone it might not.
#include "platform/event.h"

#include "platform/event_object.h"

namespace platform {

Event::~Event() { Close(); }

bool Event::Create(bool signalled) {
  Close();
  handle_ = NewEventObject();
  if (!handle_.Valid()) return false;
  set_.store(false, std::memory_order_seq_cst);
  if (signalled) Set();
  return true;
}

void Event::Set() {
  if (set_.load(std::memory_order_seq_cst) || !handle_.Valid()) return;
  std::lock_guard<std::mutex> lock(change_);
  if (set_.load(std::memory_order_seq_cst)) return;
  SignalEventObject(handle_);
  set_.store(true, std::memory_order_seq_cst);
}

void Event::Reset() {
  if (!set_.load(std::memory_order_seq_cst) || !handle_.Valid()) return;
  std::lock_guard<std::mutex> lock(change_);
  if (!set_.load(std::memory_order_seq_cst)) return;
  set_.store(false, std::memory_order_seq_cst);
  ClearEventObject(handle_);
}

void Event::Close() {
  if (handle_.Valid()) {
    CloseEventObject(handle_);
    handle_ = WaitHandle();
  }
  set_.store(false, std::memory_order_seq_cst);
}

int SetEventsMask(std::initializer_list<const Event*> events) {
  int mask = 0;
  int bit = 1;
  for (const Event* e : events) {
    if (e != nullptr && e->IsSet()) mask |= bit;
    bit <<= 1;
  }
  return mask;
}

}  // namespace platform
