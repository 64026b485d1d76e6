// Child processes with fork and exec.
#include "platform/spawn.h"

#include <fcntl.h>
#include <signal.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/descriptor.h"

namespace platform {
namespace {

int g_childPipe[2] = {-1, -1};

void OnChildEnded(int) {
  const int saved = errno;
  const char b = 1;
  ssize_t ignored = write(g_childPipe[1], &b, 1);
  (void)ignored;
  errno = saved;
}

void KeepAcrossExec(int fd) {
  if (fd < 0) return;
  const int flags = fcntl(fd, F_GETFD);
  if (flags >= 0) fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
}

// The parent-death signal is SIGHUP, as a board's own hang-up.  Until the
// program runs, this process's handler for it would only note it, so the
// child takes the default action (to end) first.  The signal comes when the
// thread that forked ends: the board stand-in starts every door from its
// one thread.  A parent already gone is seen in getppid, and then the child
// ends as the signal would have ended it.
void EndWithParent(pid_t parent) {
#ifdef __linux__
  struct sigaction dfl {};
  sigemptyset(&dfl.sa_mask);
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGHUP, &dfl, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGHUP);
  if (getppid() != parent) _exit(128 + SIGHUP);
#else
  (void)parent;
#endif
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void RunChild(const SpawnRequest& request, char** argv, pid_t parent) {
  if (request.endWithParent) EndWithParent(parent);
  KeepAcrossExec(DescriptorOf(request.keepSocket));
  for (LockHandle lock : request.keepLocks) KeepAcrossExec(DescriptorOf(lock));
  if (request.detached) {
    setpgid(0, 0);
    const int null = open("/dev/null", O_RDWR);
    const int err = request.outputPath.empty()
                        ? null
                        : open(request.outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
    }
    if (err >= 0) dup2(err, 2);
  } else if (!request.outputPath.empty()) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(request.outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in >= 0) dup2(in, 0);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
  }
  execv(request.path.c_str(), argv);
  static const char kFailed[] = "cannot start the program\n";
  ssize_t ignored = write(2, kFailed, sizeof kFailed - 1);
  (void)ignored;
  _exit(127);
}

// waitpid for `pid` (-1: any child): the pid that ended, 0 when none has,
// -1 when there is no such child.
pid_t Reap(pid_t pid, bool block, int* exitCode) {
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, block ? 0 : WNOHANG);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return r;
    if (exitCode != nullptr) {
      if (WIFEXITED(status))
        *exitCode = WEXITSTATUS(status);
      else if (WIFSIGNALED(status))
        *exitCode = 128 + WTERMSIG(status);
      else
        *exitCode = 255;
    }
    return r;
  }
}

}  // namespace

ProcessHandle SpawnProcess(const SpawnRequest& request, int* error) {
  std::vector<std::string> words;
  words.push_back(request.path);
  words.insert(words.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    if (error != nullptr) *error = errno;
    return ProcessHandle();
  }
  if (pid == 0) RunChild(request, argv.data(), parent);
  return ProcessHandle::FromNative(pid);
}

bool WaitProcess(ProcessHandle child, bool block, int* exitCode) {
  if (!child.Valid()) return false;
  return Reap(static_cast<pid_t>(child.Native()), block, exitCode) > 0;
}

ProcessHandle WaitAnyProcess(bool block, int* exitCode) {
  const pid_t pid = Reap(-1, block, exitCode);
  return pid > 0 ? ProcessHandle::FromNative(pid) : ProcessHandle();
}

void StopProcess(ProcessHandle child, bool force) {
  if (child.Valid()) kill(static_cast<pid_t>(child.Native()), force ? SIGKILL : SIGTERM);
}

WaitHandle ChildEndedWaitable() {
  if (g_childPipe[0] < 0) {
    if (pipe2(g_childPipe, O_CLOEXEC | O_NONBLOCK) != 0) return {};
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnChildEnded;
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &sa, nullptr);
  }
  return HandleOfDescriptor<WaitHandleKind>(g_childPipe[0]);
}

std::string ChildEndMeaning(int exitCode) {
  if (exitCode <= 128 || exitCode >= 128 + 65) return "";
  const int sig = exitCode - 128;
  // The names of the signals a door is likely to end by.
  const char* name = nullptr;
  switch (sig) {
    case SIGHUP: name = "SIGHUP"; break;
    case SIGINT: name = "SIGINT"; break;
    case SIGQUIT: name = "SIGQUIT"; break;
    case SIGABRT: name = "SIGABRT"; break;
    case SIGKILL: name = "SIGKILL"; break;
    case SIGSEGV: name = "SIGSEGV"; break;
    case SIGPIPE: name = "SIGPIPE"; break;
    case SIGTERM: name = "SIGTERM"; break;
    default: break;
  }
  return "ended by signal " + std::to_string(sig) +
         (name != nullptr ? " (" + std::string(name) + ")" : std::string());
}

void ResetChildEnded() {
  char drain[64];
  while (g_childPipe[0] >= 0 && read(g_childPipe[0], drain, sizeof drain) > 0) {}
}

}  // namespace platform
