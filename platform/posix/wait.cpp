// Main-thread waits: on the keyboard, on the input wake event set by the
// line's threads, on pending signals and on a change of the terminal's size
// (the fronts and the state they share are in platform/wait.cpp).
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/clock.h"
#include "platform/posix/descriptor.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "platform/wait_object.h"

namespace platform {
namespace {

int WakeFd() {
  static int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd;
}

}  // namespace

void ActOnSignal() {
  int sig = PendingSignal();
  if (sig == 0) return;
  // Empty the signal pipe so later polls do not see it ready again; the
  // pending signal itself stays recorded.
  char drain[64];
  while (read(DescriptorOf(SignalWaitable()), drain, sizeof drain) > 0) {}
  if (!ProcessIsHalting()) HaltProcess(128 + sig);
}

// poll() on the given sources.
void WaitForSources(long long deadline, WaitSources sources) {
  const bool withInput = sources != WaitSources::SignalsOnly;
  const bool withKeyboard = sources == WaitSources::WakeAndKeyboard;
  for (;;) {
    const ResizeHook resizeHook = CurrentResizeHook();
    const int keyboardFd = DescriptorOf(KeyboardWaitable());
    const long long keyboardDeadline = KeyboardDeadline();
    long long now = MonotonicMs();
    long long until = deadline;
    if (withKeyboard && keyboardDeadline >= 0 && keyboardDeadline < until) {
      until = keyboardDeadline;
    }
    int timeout = until > now ? static_cast<int>(until - now) : 0;
    pollfd fds[4];
    int n = 0;
    int resizeAt = -1;
    const int resizeFd = DescriptorOf(TerminalResizeWaitable());
    if (resizeHook != nullptr && resizeFd >= 0) {
      resizeAt = n;
      fds[n++] = {resizeFd, POLLIN, 0};
    }
    const int othersFrom = n;
    int sigFd = DescriptorOf(SignalWaitable());
    if (sigFd >= 0) fds[n++] = {sigFd, POLLIN, 0};
    if (withInput) {
      if (WakeFd() >= 0) fds[n++] = {WakeFd(), POLLIN, 0};
      if (withKeyboard && keyboardFd >= 0) fds[n++] = {keyboardFd, POLLIN, 0};
    }
    int r = poll(fds, static_cast<nfds_t>(n), timeout);
    const bool interrupted = r < 0 && errno == EINTR;
    ActOnSignal();
    if (interrupted) continue;
    if (r > 0 && resizeAt >= 0 && fds[resizeAt].revents != 0 && TerminalTakeResize() &&
        resizeHook != nullptr) {
      resizeHook();
    }
    bool othersReady = false;
    for (int i = othersFrom; i < n; ++i) othersReady = othersReady || fds[i].revents != 0;
    if (othersReady && withInput) return;
    // A plain pause only ends at its deadline (a signal while the process
    // is already ending was drained above).
    if (MonotonicMs() >= until) return;
  }
}

void SignalInputWakeObject() {
  std::uint64_t one = 1;
  ssize_t ignored = write(WakeFd(), &one, sizeof one);
  (void)ignored;
}

void ClearInputWakeObject() {
  std::uint64_t value = 0;
  ssize_t ignored = read(WakeFd(), &value, sizeof value);
  (void)ignored;
}

}  // namespace platform
