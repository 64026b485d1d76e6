// The program file, the current directory, signals, and the end of the
// process with _exit.
#include "platform/process.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>

#include "platform/posix/descriptor.h"
#include "platform/process_end.h"

namespace platform {
namespace {

volatile sig_atomic_t g_pendingSignal = 0;
int g_signalPipe[2] = {-1, -1};
void (*volatile g_fatalHook)() = nullptr;

void OnStopSignal(int sig) {
  int saved = errno;
  if (g_pendingSignal == 0) g_pendingSignal = sig;
  if (g_signalPipe[1] >= 0) {
    char b = 1;
    ssize_t ignored = write(g_signalPipe[1], &b, 1);
    (void)ignored;
  }
  errno = saved;
}

#ifndef DOOR_SANITIZED
// A crash must not leave the sysop's terminal in raw mode.
void OnFatalSignal(int sig) {
  if (g_fatalHook != nullptr) g_fatalHook();
  signal(sig, SIG_DFL);
  raise(sig);
}
#endif

void OnTerminate() { HaltProcess(255); }

}  // namespace

std::string ProgramFilePath() {
  char buf[PATH_MAX + 1];
  ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
  if (n <= 0) return "";
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string CurrentDirectory() {
  char buf[PATH_MAX + 1];
  if (getcwd(buf, sizeof buf) == nullptr) return "";
  std::string dir(buf);
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

bool ChangeDirectory(const std::string& path, int* err) {
  if (chdir(path.c_str()) == 0) return true;
  if (err != nullptr) *err = errno;
  return false;
}

void EndProcessNow(int code) { _exit(code); }

void BlockThisThreadForever() {
  for (;;) pause();
}

void InstallSignalHandlers() {
  if (g_signalPipe[0] < 0) {
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      g_signalPipe[0] = g_signalPipe[1] = -1;
    }
  }
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnStopSignal;
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);

  struct sigaction ign {};
  sigemptyset(&ign.sa_mask);
  ign.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ign, nullptr);

#ifndef DOOR_SANITIZED
  // The sanitizers report these themselves.
  struct sigaction fatal {};
  sigemptyset(&fatal.sa_mask);
  fatal.sa_handler = OnFatalSignal;
  fatal.sa_flags = static_cast<int>(SA_RESETHAND);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &fatal, nullptr);
#endif
  std::set_terminate(OnTerminate);
}

void SetFatalSignalHook(void (*hook)()) { g_fatalHook = hook; }

int PendingSignal() { return static_cast<int>(g_pendingSignal); }

int TakePendingSignal() {
  char drain[64];
  while (g_signalPipe[0] >= 0 && read(g_signalPipe[0], drain, sizeof drain) > 0) {}
  const int sig = static_cast<int>(g_pendingSignal);
  g_pendingSignal = 0;
  return sig;
}
WaitHandle SignalWaitable() { return HandleOfDescriptor<WaitHandleKind>(g_signalPipe[0]); }

std::string SignalName(int signal) { return "signal " + std::to_string(signal); }

std::string PendingSignalName() {
  switch (static_cast<int>(g_pendingSignal)) {
    case 0: return "";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    default: return "signal " + std::to_string(static_cast<int>(g_pendingSignal));
  }
}

void WriteStdErr(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(2, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

bool StdErrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

// Two descriptors of one terminal, socket or pipe share the device and the
// inode, however each was opened or duplicated.
bool StdErrIsSameAs(LineHandle object) {
  const int fd = DescriptorOf(object);
  struct stat mine {};
  struct stat theirs {};
  if (fd < 0 || fstat(STDERR_FILENO, &mine) != 0 || fstat(fd, &theirs) != 0) return false;
  return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino &&
         mine.st_rdev == theirs.st_rdev;
}

}  // namespace platform
