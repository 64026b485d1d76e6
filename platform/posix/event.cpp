// Manual-reset events over eventfd: the counter is non-zero exactly while
// the event is signalled, so poll() sees a signalled event as readable.
//
// The flag is sequentially consistent on purpose.  A thread that writes a
// request (Terminate, say) and then calls Set may find the flag already set
// and skip the write; the waiter that resets the flag and then reads the
// request must then see it.  With acquire/release alone it might not.
#include "platform/event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/clock.h"
#include "platform/posix/descriptor.h"

namespace platform {

Event::~Event() { Close(); }

bool Event::Create(bool signalled) {
  Close();
  handle_ = HandleOfDescriptor<WaitHandleKind>(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!handle_.Valid()) return false;
  set_.store(false, std::memory_order_seq_cst);
  if (signalled) Set();
  return true;
}

void Event::Set() {
  if (set_.load(std::memory_order_seq_cst) || !handle_.Valid()) return;
  std::lock_guard<std::mutex> lock(change_);
  if (set_.load(std::memory_order_seq_cst)) return;
  std::uint64_t one = 1;
  ssize_t ignored = write(DescriptorOf(handle_), &one, sizeof one);
  (void)ignored;
  set_.store(true, std::memory_order_seq_cst);
}

void Event::Reset() {
  if (!set_.load(std::memory_order_seq_cst) || !handle_.Valid()) return;
  std::lock_guard<std::mutex> lock(change_);
  if (!set_.load(std::memory_order_seq_cst)) return;
  set_.store(false, std::memory_order_seq_cst);
  std::uint64_t value = 0;
  ssize_t ignored = read(DescriptorOf(handle_), &value, sizeof value);
  (void)ignored;
}

bool Event::Wait(int ms) const {
  if (IsSet()) return true;
  if (!handle_.Valid()) return false;
  if (ms < 0) ms = 0;
  const std::int64_t deadline = MonotonicMs() + ms;
  for (;;) {
    pollfd p{DescriptorOf(handle_), POLLIN, 0};
    std::int64_t left = deadline - MonotonicMs();
    int r = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (r > 0) return IsSet() || (p.revents & POLLIN) != 0;
    if (r < 0 && errno == EINTR) continue;
    return IsSet();
  }
}

bool Event::WaitMicroseconds(long us) const {
  if (IsSet()) return true;
  if (!handle_.Valid()) return false;
  if (us < 0) us = 0;
  timespec limit{us / 1000000, (us % 1000000) * 1000};
  pollfd p{DescriptorOf(handle_), POLLIN, 0};
  // An interrupted pause simply ends early; callers only use it to wait a
  // moment for more work.
  return ppoll(&p, 1, &limit, nullptr) > 0 || IsSet();
}

void Event::Close() {
  if (handle_.Valid()) {
    close(DescriptorOf(handle_));
    handle_ = WaitHandle();
  }
  set_.store(false, std::memory_order_seq_cst);
}

}  // namespace platform

namespace platform {

int WaitAnyEvent(std::initializer_list<const Event*> events, int ms) {
  const std::int64_t deadline = MonotonicMs() + (ms > 0 ? ms : 0);
  for (;;) {
    int mask = 0;
    int bit = 1;
    for (const Event* e : events) {
      if (e != nullptr && e->IsSet()) mask |= bit;
      bit <<= 1;
    }
    if (mask != 0) return mask;
    const std::int64_t left = deadline - MonotonicMs();
    if (left <= 0) return 0;
    pollfd fds[8];
    nfds_t n = 0;
    for (const Event* e : events) {
      if (EventDescriptor(e) >= 0 && n < 8) fds[n++] = {EventDescriptor(e), POLLIN, 0};
    }
    if (poll(fds, n, static_cast<int>(left)) < 0 && errno != EINTR) return 0;
  }
}

}  // namespace platform
