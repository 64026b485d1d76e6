// The helper that removes a directory after this process: a fork that holds
// the read end of a pipe whose write end only this process has, so the end
// of this process (a kill included) is the end of the pipe.
#include "platform/remove_after_exit.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace platform {
namespace {

constexpr int kPipeFd = 3;

// Every descriptor from `first` up closed: the helper must hold none of this
// process's files, sockets or locks, or it would keep them alive.
void CloseFrom(int first) {
  if (close_range(static_cast<unsigned>(first), ~0U, 0) == 0) return;
  const long limit = sysconf(_SC_OPEN_MAX);
  for (long fd = first; fd < (limit > 0 ? limit : 1024); ++fd) close(static_cast<int>(fd));
}

[[noreturn]] void RunHelper(int pipeRead, const std::string& dir, const std::string& lockPath) {
  // Out of this terminal's process group, so the keys that stop the board
  // (Ctrl-C) do not end the helper, and on the null device, so it holds no
  // terminal or pipe that somebody waits to see closed.
  setpgid(0, 0);
  struct sigaction dfl {};
  sigemptyset(&dfl.sa_mask);
  dfl.sa_handler = SIG_DFL;
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGCHLD}) sigaction(sig, &dfl, nullptr);
  const int null = open("/dev/null", O_RDWR);
  for (int fd = 0; fd < 3; ++fd) {
    if (null >= 0 && null != fd) dup2(null, fd);
  }
  if (pipeRead != kPipeFd) dup2(pipeRead, kPipeFd);
  CloseFrom(kPipeFd + 1);

  for (char byte = 0;;) {
    const ssize_t n = read(kPipeFd, &byte, 1);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  // A lock of its own (the helper's copy of this process's was closed
  // above), taken when the last child holding the other lets it go.
  const int lock = open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
  if (lock >= 0) {
    while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {}
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  _exit(0);
}

}  // namespace

bool RemoveDirectoryAfterExit(const std::string& dir, const std::string& lockPath) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) RunHelper(ends[0], dir, lockPath);
  close(ends[0]);
  if (pid < 0) {
    close(ends[1]);
    return false;
  }
  // The write end stays open for the rest of this process's life, and only
  // here (close-on-exec: no child started later has it).
  return true;
}

}  // namespace platform
