// The caller's line on standard input/output over plain POSIX descriptors:
// poll() for every wait, read/write (send/recv for a socket) for the data.
// The descriptors' file status flags are never read or changed.
#include "platform/stdio_line.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/posix/call_result.h"
#include "platform/posix/descriptor.h"

namespace platform {
namespace {

// A pipe that poll() reports writable has at least one free page, and a
// write of up to PIPE_BUF bytes fits one page: such a write never waits,
// even on a blocking descriptor.
constexpr int kWriteChunk = PIPE_BUF;

constexpr short kTrouble = POLLERR | POLLHUP | POLLNVAL;

// The terminal StdioTakeTerminal changed and its mode before.
int g_terminalFd = -1;
termios g_terminalMode{};

// Sets a terminal's mode.  A door in a background process group would be
// stopped by SIGTTOU here (and hold the caller's line); with the signal
// blocked the change is made and no signal is sent.
bool SetTerminalMode(int fd, const termios& mode) {
  sigset_t block;
  sigset_t old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  int r = 0;
  while ((r = tcsetattr(fd, TCSANOW, &mode)) != 0 && errno == EINTR) {}
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return r == 0;
}

// Nothing asked, nothing moved; the caller tries after its next wait.
IoResult NothingAsked() {
  IoResult r;
  r.error = IoError::WouldBlock;
  return r;
}

int PollTimeout(std::int64_t deadline) {
  const std::int64_t left = deadline - MonotonicMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

// poll() until something is ready or the deadline passes, retrying after a
// signal.  Returns poll's result (0 on time-out).
int PollUntil(pollfd* fds, nfds_t n, int ms) {
  const std::int64_t deadline = MonotonicMs() + (ms > 0 ? ms : 0);
  for (;;) {
    const int r = poll(fds, n, PollTimeout(deadline));
    if (r < 0 && errno == EINTR) continue;
    return r < 0 ? 0 : r;
  }
}

}  // namespace

StreamHandle StandardInput() { return HandleOfDescriptor<StreamHandleKind>(STDIN_FILENO); }
StreamHandle StandardOutput() { return HandleOfDescriptor<StreamHandleKind>(STDOUT_FILENO); }

namespace {

// Which of descriptors 0, 1 and 2 the process was started without.
bool standardClosedAtStart[3] = {false, false, false};

// Runs before any other start-up code of the program opens a descriptor:
// a closed standard descriptor is noted and given /dev/null, or the first
// pipe or event the door makes would become its "standard input" or
// "standard output".
__attribute__((constructor(101))) void FillClosedStandardDescriptors() {
  for (int fd = 0; fd < 3; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    standardClosedAtStart[fd] = true;
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

}  // namespace

bool StandardStreamGiven(StreamHandle stream) {
  const int fd = DescriptorOf(stream);
  if (fd >= 0 && fd < 3 && standardClosedAtStart[fd]) return false;
  return fcntl(fd, F_GETFD) != -1;
}

StdioEnd StdioEndOf(StreamHandle stream) {
  const int fd = DescriptorOf(stream);
  StdioEnd end;
  end.stream = stream;
  struct stat st {};
  end.socket = fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
  return end;
}

IoResult StdioRead(const StdioEnd& end, void* buffer, int count) {
  if (count <= 0) return NothingAsked();
  const int fd = DescriptorOf(end.stream);
  for (;;) {
    const ssize_t n = end.socket ? recv(fd, buffer, static_cast<std::size_t>(count), MSG_DONTWAIT)
                                 : read(fd, buffer, static_cast<std::size_t>(count));
    if (n < 0 && errno == EINTR) continue;
    // Would-block comes only when the board itself made the descriptor
    // non-blocking, or another process took the bytes after the wait.
    return CallResult(n);
  }
}

IoResult StdioWrite(const StdioEnd& end, const void* buffer, int count) {
  if (count <= 0) return NothingAsked();
  const int fd = DescriptorOf(end.stream);
  for (;;) {
    ssize_t n = 0;
    if (end.socket) {
      n = send(fd, buffer, static_cast<std::size_t>(count), MSG_DONTWAIT | MSG_NOSIGNAL);
    } else {
      const int chunk = count < kWriteChunk ? count : kWriteChunk;
      n = write(fd, buffer, static_cast<std::size_t>(chunk));
    }
    if (n < 0 && errno == EINTR) continue;
    return CallResult(n);
  }
}

int StdioWriteChunk() { return kWriteChunk; }

int WaitStdioInput(const StdioEnd& in, const StdioEnd& out, const Event* wake, int ms) {
  const int inFd = DescriptorOf(in.stream);
  const int outFd = DescriptorOf(out.stream);
  pollfd fds[3];
  nfds_t n = 0;
  int inIndex = -1;
  int outIndex = -1;
  int wakeIndex = -1;
  if (inFd >= 0) {
    inIndex = static_cast<int>(n);
    fds[n++] = {inFd, POLLIN, 0};
  }
  // No events asked: poll still reports an error or a hang-up, which is
  // how a reader that went away is noticed while the door sends nothing.
  if (outFd >= 0 && outFd != inFd) {
    outIndex = static_cast<int>(n);
    fds[n++] = {outFd, 0, 0};
  }
  if (EventDescriptor(wake) >= 0) {
    wakeIndex = static_cast<int>(n);
    fds[n++] = {EventDescriptor(wake), POLLIN, 0};
  }
  if (PollUntil(fds, n, ms) <= 0) return 0;
  int mask = 0;
  if (inIndex >= 0 && fds[inIndex].revents != 0) mask |= kStdioInputReady;
  if (outIndex >= 0 && (fds[outIndex].revents & kTrouble) != 0) mask |= kStdioOutputGone;
  if (wakeIndex >= 0 && fds[wakeIndex].revents != 0) mask |= kStdioWakeSet;
  return mask;
}

int WaitStdioOutput(const StdioEnd& out, const Event* wake, int ms) {
  const int outFd = DescriptorOf(out.stream);
  pollfd fds[2];
  nfds_t n = 0;
  int outIndex = -1;
  int wakeIndex = -1;
  if (outFd >= 0) {
    outIndex = static_cast<int>(n);
    fds[n++] = {outFd, POLLOUT, 0};
  }
  if (EventDescriptor(wake) >= 0) {
    wakeIndex = static_cast<int>(n);
    fds[n++] = {EventDescriptor(wake), POLLIN, 0};
  }
  if (PollUntil(fds, n, ms) <= 0) return 0;
  int mask = 0;
  if (outIndex >= 0 && fds[outIndex].revents != 0) mask |= kStdioOutputReady;
  if (wakeIndex >= 0 && fds[wakeIndex].revents != 0) mask |= kStdioWakeSet;
  return mask;
}

void StdioNoBrokenPipeSignal() {
  // A signal raised by a write is sent to the writing thread; blocked
  // there, it stays pending on that thread and the write reports EPIPE.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool StdioTakeTerminal(StreamHandle in) {
  const int fd = DescriptorOf(in);
  termios mode{};
  if (g_terminalFd >= 0 || fd < 0 || !isatty(fd) || tcgetattr(fd, &mode) != 0) return false;
  termios raw = mode;
  cfmakeraw(&raw);  // also no ISIG: Ctrl-C is the caller's key, not a signal
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (!SetTerminalMode(fd, raw)) return false;
  g_terminalMode = mode;
  g_terminalFd = fd;
  return true;
}

void StdioGiveBackTerminal() {
  if (g_terminalFd < 0) return;
  SetTerminalMode(g_terminalFd, g_terminalMode);
  g_terminalFd = -1;
}

void StdioEmergencyGiveBackTerminal() {
  // tcsetattr is async-signal-safe.
  if (g_terminalFd >= 0) tcsetattr(g_terminalFd, TCSANOW, &g_terminalMode);
}

void StdioReleaseEnds(StreamHandle in, StreamHandle out) {
  const int inFd = DescriptorOf(in);
  const int outFd = DescriptorOf(out);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd : {inFd, outFd}) {
    if (fd < 0 || fd == null) continue;
    if (null < 0) {
      close(fd);
      continue;
    }
    while (dup2(null, fd) < 0 && errno == EINTR) {}
  }
  if (null >= 0 && null != inFd && null != outFd) close(null);
}

}  // namespace platform
