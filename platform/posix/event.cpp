// The object behind an event on POSIX: an eventfd whose counter is non-zero
// exactly while the event is signalled, so poll() sees a signalled event as
// readable; and the waits on events.
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/event_object.h"
#include "platform/posix/descriptor.h"

namespace platform {

WaitHandle NewEventObject() {
  return HandleOfDescriptor<WaitHandleKind>(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
}

void SignalEventObject(WaitHandle object) {
  std::uint64_t one = 1;
  ssize_t ignored = write(DescriptorOf(object), &one, sizeof one);
  (void)ignored;
}

void ClearEventObject(WaitHandle object) {
  std::uint64_t value = 0;
  ssize_t ignored = read(DescriptorOf(object), &value, sizeof value);
  (void)ignored;
}

void CloseEventObject(WaitHandle object) { close(DescriptorOf(object)); }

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

int WaitAnyEvent(std::initializer_list<const Event*> events, int ms) {
  const std::int64_t deadline = MonotonicMs() + (ms > 0 ? ms : 0);
  for (;;) {
    const int mask = SetEventsMask(events);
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
