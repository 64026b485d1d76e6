// Main-thread waits: on the keyboard, on the input wake event set by the
// line's threads, on pending signals and on a change of the terminal's size.
#include "platform/wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/clock.h"
#include "platform/posix/descriptor.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace platform {
namespace {

BeforeWaitHook g_hook = nullptr;
ResizeHook g_resizeHook = nullptr;
int g_keyboardFd = -1;
long long g_keyboardDeadline = -1;
std::atomic<bool> g_wakeSet{false};

int WakeFd() {
  static int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd;
}

void ActOnSignal() {
  int sig = PendingSignal();
  if (sig == 0) return;
  // Empty the signal pipe so later polls do not see it ready again; the
  // pending signal itself stays recorded.
  char drain[64];
  while (read(DescriptorOf(SignalWaitable()), drain, sizeof drain) > 0) {}
  if (!ProcessIsHalting()) HaltProcess(128 + sig);
}

enum class Sources { SignalsOnly, Wake, WakeAndKeyboard };

// poll on the given sources until `deadline` (monotonic ms) or one is ready.
// A size change of the terminal is acted on and does not end the wait.
void PollUntil(long long deadline, Sources sources) {
  const bool withInput = sources != Sources::SignalsOnly;
  const bool withKeyboard = sources == Sources::WakeAndKeyboard;
  for (;;) {
    long long now = MonotonicMs();
    long long until = deadline;
    if (withKeyboard && g_keyboardDeadline >= 0 && g_keyboardDeadline < until) {
      until = g_keyboardDeadline;
    }
    int timeout = until > now ? static_cast<int>(until - now) : 0;
    pollfd fds[4];
    int n = 0;
    int resizeAt = -1;
    const int resizeFd = DescriptorOf(TerminalResizeWaitable());
    if (g_resizeHook != nullptr && resizeFd >= 0) {
      resizeAt = n;
      fds[n++] = {resizeFd, POLLIN, 0};
    }
    const int othersFrom = n;
    int sigFd = DescriptorOf(SignalWaitable());
    if (sigFd >= 0) fds[n++] = {sigFd, POLLIN, 0};
    if (withInput) {
      if (WakeFd() >= 0) fds[n++] = {WakeFd(), POLLIN, 0};
      if (withKeyboard && g_keyboardFd >= 0) fds[n++] = {g_keyboardFd, POLLIN, 0};
    }
    int r = poll(fds, static_cast<nfds_t>(n), timeout);
    const bool interrupted = r < 0 && errno == EINTR;
    ActOnSignal();
    if (interrupted) continue;
    if (r > 0 && resizeAt >= 0 && fds[resizeAt].revents != 0 && TerminalTakeResize() &&
        g_resizeHook != nullptr) {
      g_resizeHook();
    }
    bool othersReady = false;
    for (int i = othersFrom; i < n; ++i) othersReady = othersReady || fds[i].revents != 0;
    if (othersReady && withInput) return;
    // A plain pause only ends at its deadline (a signal while the process
    // is already ending was drained above).
    if (MonotonicMs() >= until) return;
  }
}

}  // namespace

void SetBeforeWaitHook(BeforeWaitHook hook) { g_hook = hook; }
void SetResizeHook(ResizeHook hook) { g_resizeHook = hook; }
void SetKeyboardWaitable(WaitHandle keyboard) { g_keyboardFd = DescriptorOf(keyboard); }
void SetKeyboardDeadline(long long monotonicMs) { g_keyboardDeadline = monotonicMs; }

void WaitForInput(int ms) {
  if (g_hook != nullptr) g_hook();
  ActOnSignal();
  if (ms < 0) ms = 0;
  PollUntil(MonotonicMs() + ms, Sources::WakeAndKeyboard);
}

void WaitForWake(int ms) {
  if (g_hook != nullptr) g_hook();
  ActOnSignal();
  if (ms < 0) ms = 0;
  PollUntil(MonotonicMs() + ms, Sources::Wake);
}

void WaitMs(int ms) {
  if (g_hook != nullptr) g_hook();
  ActOnSignal();
  if (ms <= 0) return;
  PollUntil(MonotonicMs() + ms, Sources::SignalsOnly);
}

void PauseMs(int ms) {
  ActOnSignal();
  if (ms <= 0) return;
  PollUntil(MonotonicMs() + ms, Sources::SignalsOnly);
}

void SetInputWake() {
  if (!g_wakeSet.exchange(true, std::memory_order_acq_rel)) {
    std::uint64_t one = 1;
    ssize_t ignored = write(WakeFd(), &one, sizeof one);
    (void)ignored;
  }
}

void ResetInputWake() {
  ActOnSignal();
  if (g_wakeSet.exchange(false, std::memory_order_acq_rel)) {
    std::uint64_t value = 0;
    ssize_t ignored = read(WakeFd(), &value, sizeof value);
    (void)ignored;
  }
}

}  // namespace platform
