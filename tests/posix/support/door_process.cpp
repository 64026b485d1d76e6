#include "support/door_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <tuple>

#include "support/emulator.h"
#include "support/waiting.h"

namespace fs = std::filesystem;

namespace {

void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

}  // namespace

DoorInstall::DoorInstall(const std::string& config, const std::string& binary) {
  fs::path base = fs::path(DOOR_BINARY_DIR) / "e2e-tmp";
  fs::create_directories(base);
  std::string tmpl = (base / "doorXXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) Fail("mkdtemp");
  dir_ = tmpl + "/";
  const std::string built = binary.empty() ? std::string(DOOR_BINARY_DIR) + "/ansi" : binary;
  if (link(built.c_str(), Binary().c_str()) != 0) {
    fs::copy_file(built, Binary());
    fs::permissions(Binary(), fs::perms::owner_all);
  }
  if (!config.empty()) WriteFile("ansi.cfg", config);
}

DoorInstall::~DoorInstall() {
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void DoorInstall::WriteFile(const std::string& relative, const std::string& bytes) const {
  fs::path p = fs::path(dir_) / relative;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

DoorProcess::DoorProcess(const DoorInstall& install, const DoorStart& start)
    : rows_(start.ptyRows),
      columns_(start.ptyColumns),
      startRows_(start.ptyRows),
      startColumns_(start.ptyColumns) {
  int errPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) != 0) Fail("pipe");
  int outPipe[2] = {-1, -1};
  int slave = -1;
  if (start.pty) {
    std::tie(pty_, slave) = OpenPseudoTerminal();
    if (slave < 0) Fail("open a pseudo-terminal");
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(start.ptyRows);
    ws.ws_col = static_cast<unsigned short>(start.ptyColumns);
    ioctl(slave, TIOCSWINSZ, &ws);
    modeBefore_ = TerminalModeOf(pty_);
  } else if (start.stdoutFd < 0) {
    if (pipe2(outPipe, O_CLOEXEC) != 0) Fail("pipe");
  }

  std::vector<std::string> argv = {start.program.empty() ? install.Binary() : start.program};
  argv.insert(argv.end(), start.args.begin(), start.args.end());
  // Programs of this build run under the emulator the tests run under (if
  // any); others, such as a telnet client, are this machine's own.
  if (argv.front().rfind(DOOR_BINARY_DIR, 0) == 0) argv = UnderEmulator(std::move(argv));
  std::string cwd = start.cwd.empty() ? install.Dir() : start.cwd;
  // The environment is made before the fork: the child only execs.
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "DOOR_TEST_SERIAL_DIR=", 21) != 0) environment.emplace_back(*e);
  }
  environment.push_back("DOOR_TEST_SERIAL_DIR=" + (start.serialDir.empty()
                                                       ? install.Dir() + "no-serial-ports"
                                                       : start.serialDir));
  std::vector<char*> cenv;
  for (std::string& e : environment) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  started_ = std::chrono::steady_clock::now();
  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    if (start.pty) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
    }
    int in = start.stdinFd >= 0 ? start.stdinFd : (start.pty ? slave : open("/dev/null", O_RDONLY));
    int out = start.stdoutFd >= 0 ? start.stdoutFd : (start.pty ? slave : outPipe[1]);
    dup2(in, 0);
    dup2(out, 1);
    dup2(start.stderrFd >= 0 ? start.stderrFd : errPipe[1], 2);
    if (start.inheritFd >= 0) {
      int flags = fcntl(start.inheritFd, F_GETFD);
      fcntl(start.inheritFd, F_SETFD, flags & ~FD_CLOEXEC);
    }
    if (chdir(cwd.c_str()) != 0) _exit(121);
    execve(cargv[0], cargv.data(), cenv.data());
    _exit(120);
  }
  close(errPipe[1]);
  err_ = errPipe[0];
  if (slave >= 0) close(slave);
  if (outPipe[1] >= 0) close(outPipe[1]);
  out_ = outPipe[0];
  for (int fd : {err_, out_, pty_}) {
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  drainer_ = std::thread([this] { Drain(); });
}

DoorProcess::~DoorProcess() {
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    Wait(5000);
  }
  stop_.store(true);
  if (drainer_.joinable()) drainer_.join();
  for (int fd : {err_, out_, pty_}) {
    if (fd >= 0) close(fd);
  }
}

void DoorProcess::Drain() {
  // A stream has ended when its pipe reads end-of-file, or when the
  // terminal reports that no process holds its other side any more.
  bool open[3] = {err_ >= 0, out_ >= 0, pty_ >= 0};
  const int fds[3] = {err_, out_, pty_};
  while (!stop_.load()) {
    pollfd polled[3];
    int which[3];
    nfds_t n = 0;
    for (int i = 0; i < 3; ++i) {
      if (open[i]) {
        polled[n] = {fds[i], POLLIN, 0};
        which[n++] = i;
      }
    }
    if (n == 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
      more_.notify_all();
      return;
    }
    if (poll(polled, n, 50) <= 0) continue;
    for (nfds_t k = 0; k < n; ++k) {
      if (polled[k].revents == 0) continue;
      const int i = which[k];
      char buf[65536];
      const ssize_t got = read(fds[i], buf, sizeof buf);
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (got <= 0) {
        open[i] = false;
        continue;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      if (i == 0) stderr_.append(buf, static_cast<std::size_t>(got));
      if (i == 2) console_.append(buf, static_cast<std::size_t>(got));
      // Standard output of a headless door is drained and dropped.
      more_.notify_all();
    }
  }
}

std::optional<int> DoorProcess::Wait(int ms) {
  const long long until = NowMs() + ms;
  while (!status_) {
    int st = 0;
    const pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      // Whatever the door wrote before it ended is still being read: wait
      // for the end of every stream, however long that takes.
      std::unique_lock<std::mutex> lock(mutex_);
      more_.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangMs),
                       [this] { return ended_; });
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
      break;
    }
    if (NowMs() >= until) break;
    usleep(2000);
  }
  return status_;
}

void DoorProcess::Signal(int sig) const { kill(pid_, sig); }

void DoorProcess::TypeOnConsole(const std::string& keys) const {
  if (pty_ >= 0) {
    ssize_t n = write(pty_, keys.data(), keys.size());
    (void)n;
  }
}

void DoorProcess::Resize(int columns, int rows) {
  if (pty_ < 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  resizes_.push_back({console_.size(), columns, rows});
  columns_ = columns;
  rows_ = rows;
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  ioctl(pty_, TIOCSWINSZ, &ws);
}

std::string DoorProcess::ConsoleOutput(int ms) {
  if (ms > 0) usleep(static_cast<useconds_t>(ms) * 1000);
  std::lock_guard<std::mutex> lock(mutex_);
  return console_;
}

TerminalPicture DoorProcess::RenderNow() {
  std::string bytes;
  std::vector<ResizeAt> resizes;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes = console_.substr(rendered_);
    for (const ResizeAt& r : resizes_) {
      if (r.offset >= rendered_) resizes.push_back(r);
    }
    resizes_.clear();
  }
  if (renderer_ == nullptr) {
    // The size the door started with: every resize since then follows.
    renderer_ = std::make_unique<ScreenRenderer>(startColumns_, startRows_);
  }
  std::size_t at = 0;
  for (const ResizeAt& r : resizes) {
    const std::size_t upTo = r.offset - rendered_;
    renderer_->Feed(bytes.substr(at, upTo - at));
    renderer_->Resize(r.columns, r.rows);
    at = upTo;
  }
  renderer_->Feed(bytes.substr(at));
  rendered_ += bytes.size();
  return renderer_->Picture(kHangMs);
}

bool DoorProcess::ConsoleShows(const std::string& needle, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (RenderNow().Shows(needle)) return true;
    // Look again when the door has written more.
    std::unique_lock<std::mutex> lock(mutex_);
    const std::size_t seen = rendered_;
    if (!more_.wait_until(lock, until, [&] { return console_.size() != seen || ended_; })) {
      return false;
    }
    if (console_.size() == seen) return false;  // the door has gone: nothing more comes
  }
}

TerminalPicture DoorProcess::ConsolePicture() { return RenderNow(); }

std::string DoorProcess::StdErr(int ms) {
  if (ms > 0) usleep(static_cast<useconds_t>(ms) * 1000);
  std::lock_guard<std::mutex> lock(mutex_);
  return stderr_;
}

std::string ReadUntil(int fd, const std::string& needle, int ms) {
  std::string got;
  long long until = NowMs() + ms;
  while (needle.empty() || got.find(needle) == std::string::npos) {
    long long left = until - NowMs();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buf[65536];
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTSOCK) break;
    if (n < 0 && errno == ENOTSOCK) n = read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

std::string ReadFor(int fd, int ms) { return ReadUntil(fd, "", ms); }

std::string ReadUntilClosed(int fd, int ms, bool* closed) {
  std::string got;
  long long until = NowMs() + ms;
  *closed = false;
  for (;;) {
    long long left = until - NowMs();
    if (left <= 0) return got;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return got;
    char buf[65536];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) {
      *closed = true;
      return got;
    }
    got.append(buf, static_cast<std::size_t>(n));
  }
}

void SendAll(int fd, const std::string& bytes) { SendAll(fd, bytes.data(), bytes.size()); }

void SendAll(int fd, const void* bytes, std::size_t size) {
  const char* data = static_cast<const char*>(bytes);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = send(fd, data + done, size - done, MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void CloseFd(int fd) {
  if (fd >= 0) close(fd);
}

std::pair<int, int> OpenPseudoTerminal() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return {-1, -1};
  const int slave = grantpt(master) == 0 && unlockpt(master) == 0
                        ? open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC)
                        : -1;
  if (slave < 0) {
    close(master);
    return {-1, -1};
  }
  return {master, slave};
}

std::string TerminalModeOf(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return "";
  char buf[256];
  std::snprintf(buf, sizeof buf, "%x:%x:%x:%x", t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag);
  std::string mode = buf;
  for (cc_t c : t.c_cc) {
    std::snprintf(buf, sizeof buf, ":%x", c);
    mode += buf;
  }
  return mode;
}

std::vector<int> ProcessesOf(const std::string& path) {
  // Under an emulator the process's program file is the emulator; the
  // program it runs is one of its arguments.
  const std::vector<std::string> emulator = EmulatorCommand();
  std::vector<int> pids;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::error_code linkError;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
    if (linkError) continue;
    const int pid = std::atoi(entry.path().filename().c_str());
    if (exe == path) {
      pids.push_back(pid);
    } else if (!emulator.empty() && exe == emulator.front()) {
      std::ifstream in(entry.path() / "cmdline", std::ios::binary);
      for (std::string arg; std::getline(in, arg, '\0');) {
        if (arg == path) {
          pids.push_back(pid);
          break;
        }
      }
    }
  }
  return pids;
}

int ProcessesRunning(const std::string& path) { return static_cast<int>(ProcessesOf(path).size()); }
