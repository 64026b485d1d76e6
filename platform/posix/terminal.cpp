// The sysop's terminal: raw mode with its saved original, non-waiting reads,
// whole writes, its size and the note of a size change (SIGWINCH).
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "platform/posix/descriptor.h"
#include "platform/process.h"
#include "platform/sound.h"

namespace platform {
namespace {

termios g_savedMode;
// Set only after g_savedMode is complete, so a signal handler that sees it
// set reads a whole saved mode.
volatile sig_atomic_t g_haveSavedMode = 0;

// What a shell expects after a program: default colours, line wrap on,
// cursor visible.
constexpr char kResetSequence[] = "\x1b[0m\x1b[?7h\x1b[?25h";

// How long a write waits for a terminal that does not take bytes (a
// descriptor someone made non-blocking) before giving up.
constexpr int kWriteStallMs = 2000;

// A write gave up on a terminal that took nothing.
bool g_writeGaveUp = false;

// A size change is one byte in this pipe, written by the signal handler:
// the pipe is both the note and what wakes a poll().
int g_resizePipe[2] = {-1, -1};

void OnResizeSignal(int) {
  int saved = errno;
  char b = 1;
  // A full pipe already holds a note: the byte is not needed.
  ssize_t ignored = write(g_resizePipe[1], &b, 1);
  (void)ignored;
  errno = saved;
}

}  // namespace

bool TerminalIsInteractive() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

bool TerminalEnterRawMode() {
  if (g_haveSavedMode) return true;
  termios mode{};
  if (tcgetattr(STDIN_FILENO, &mode) != 0) return false;
  g_savedMode = mode;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_haveSavedMode = 1;

  mode.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  mode.c_cflag |= CS8;
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  mode.c_cc[VSUSP] = _POSIX_VDISABLE;
  int r;
  do { r = tcsetattr(STDIN_FILENO, TCSANOW, &mode); } while (r != 0 && errno == EINTR);
  if (r != 0) {
    g_haveSavedMode = 0;
    return false;
  }
  return true;
}

void TerminalRestoreMode() {
  if (!g_haveSavedMode) return;
  // Output a terminal will not take never drains: the mode goes back at once.
  const int when = g_writeGaveUp ? TCSANOW : TCSADRAIN;
  int r;
  do { r = tcsetattr(STDIN_FILENO, when, &g_savedMode); } while (r != 0 && errno == EINTR);
  g_haveSavedMode = 0;
}

void TerminalEmergencyRestore() {
  SpeakerEmergencyOff();
  if (!g_haveSavedMode) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &g_savedMode);
  ssize_t ignored = write(STDOUT_FILENO, kResetSequence, sizeof kResetSequence - 1);
  (void)ignored;
  g_haveSavedMode = 0;
}

namespace {

// Waits until the terminal takes bytes.  False when a stop signal came
// first (the door is to end, and a terminal nobody reads must not hold it),
// or, once the process is ending, when the terminal took nothing for
// kWriteStallMs.
bool AwaitRoom() {
  for (;;) {
    pollfd p[2] = {{STDOUT_FILENO, POLLOUT, 0}, {DescriptorOf(SignalWaitable()), POLLIN, 0}};
    const nfds_t count = p[1].fd >= 0 ? 2 : 1;
    const int r = poll(p, count, ProcessIsHalting() ? kWriteStallMs : -1);
    if (r < 0 && errno == EINTR) {
      if (PendingSignal() != 0 && !ProcessIsHalting()) return false;
      continue;
    }
    if (r > 0 && p[0].revents != 0) return true;  // room, or an error the write reports
    if (r == 0 || PendingSignal() != 0) return false;
  }
}

}  // namespace

// Each write follows a wait for room, so that a stop signal finds the door
// in the wait, or in a write that has moved bytes (which the signal then
// cuts short) instead of one that would be restarted.
bool TerminalWrite(const char* data, std::size_t size) {
  while (size > 0) {
    if (!AwaitRoom()) {
      g_writeGaveUp = true;
      return false;
    }
    ssize_t n = write(STDOUT_FILENO, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    return false;
  }
  return true;
}

long TerminalReadAvailable(char* buffer, std::size_t size) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  int r = poll(&p, 1, 0);
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  if ((p.revents & POLLIN) != 0) {
    ssize_t n = read(STDIN_FILENO, buffer, size);
    if (n > 0) return static_cast<long>(n);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return -1;  // readable but nothing to read: end of input
  }
  return -1;  // hang-up or error without data
}

WaitHandle TerminalInputWaitable() { return HandleOfDescriptor<WaitHandleKind>(STDIN_FILENO); }

TerminalSize TerminalSizeNow() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return {};
  return TerminalSize{ws.ws_col, ws.ws_row};
}

void TerminalWatchResize() {
  if (g_resizePipe[0] >= 0) return;
  if (pipe2(g_resizePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_resizePipe[0] = g_resizePipe[1] = -1;
    return;
  }
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnResizeSignal;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, nullptr);
}

bool TerminalTakeResize() {
  if (g_resizePipe[0] < 0) return false;
  bool changed = false;
  char drain[64];
  for (;;) {
    ssize_t n = read(g_resizePipe[0], drain, sizeof drain);
    if (n > 0) {
      changed = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return changed;
  }
}

WaitHandle TerminalResizeWaitable() { return HandleOfDescriptor<WaitHandleKind>(g_resizePipe[0]); }

}  // namespace platform
