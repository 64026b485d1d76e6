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

namespace fs = std::filesystem;

namespace {

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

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
    : rows_(start.ptyRows), columns_(start.ptyColumns) {
  int errPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) != 0) Fail("pipe");
  int outPipe[2] = {-1, -1};
  int slave = -1;
  if (start.pty) {
    pty_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty_ < 0 || grantpt(pty_) != 0 || unlockpt(pty_) != 0) Fail("posix_openpt");
    slave = open(ptsname(pty_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) Fail("open pty slave");
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(start.ptyRows);
    ws.ws_col = static_cast<unsigned short>(start.ptyColumns);
    ioctl(slave, TIOCSWINSZ, &ws);
  } else if (start.stdoutFd < 0) {
    if (pipe2(outPipe, O_CLOEXEC) != 0) Fail("pipe");
  }

  std::vector<std::string> argv = {install.Binary()};
  argv.insert(argv.end(), start.args.begin(), start.args.end());
  std::string cwd = start.cwd.empty() ? install.Dir() : start.cwd;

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
    dup2(errPipe[1], 2);
    if (start.inheritFd >= 0) {
      int flags = fcntl(start.inheritFd, F_GETFD);
      fcntl(start.inheritFd, F_SETFD, flags & ~FD_CLOEXEC);
    }
    if (chdir(cwd.c_str()) != 0) _exit(121);
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    execv(cargv[0], cargv.data());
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
  while (!stop_.load()) {
    pollfd fds[3];
    int n = 0;
    for (int fd : {err_, out_, pty_}) {
      if (fd >= 0) fds[n++] = {fd, POLLIN, 0};
    }
    if (n == 0) return;
    int r = poll(fds, static_cast<nfds_t>(n), 20);
    if (r <= 0) continue;
    bool any = false;
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      char buf[65536];
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got <= 0) continue;
      any = true;
      std::lock_guard<std::mutex> lock(mutex_);
      if (fds[i].fd == err_) stderr_.append(buf, static_cast<std::size_t>(got));
      if (fds[i].fd == pty_) console_.append(buf, static_cast<std::size_t>(got));
      // Standard output of a headless door is drained and dropped.
    }
    if (!any) usleep(5000);  // only hang-ups are left to report
  }
}

std::optional<int> DoorProcess::Wait(int ms) {
  long long until = NowMs() + ms;
  while (!status_) {
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
      usleep(30000);  // let the drainer collect the last output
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

std::string DoorProcess::ConsoleOutput(int ms) {
  if (ms > 0) usleep(static_cast<useconds_t>(ms) * 1000);
  std::lock_guard<std::mutex> lock(mutex_);
  return console_;
}

bool DoorProcess::ConsoleShows(const std::string& needle, int ms) {
  long long until = NowMs() + ms;
  std::size_t seen = std::string::npos;
  for (;;) {
    std::string bytes = ConsoleOutput();
    if (bytes.size() != seen) {
      seen = bytes.size();
      if (RenderTerminal(bytes, columns_, rows_).Shows(needle)) return true;
    }
    if (NowMs() >= until) return false;
    usleep(20000);
  }
}

TerminalPicture DoorProcess::ConsolePicture() {
  return RenderTerminal(ConsoleOutput(), columns_, rows_);
}

bool TerminalPicture::Shows(const std::string& text) const {
  for (const std::string& r : rows) {
    if (r.find(text) != std::string::npos) return true;
  }
  return false;
}

TerminalPicture RenderTerminal(const std::string& bytes, int columns, int rows) {
  TerminalPicture picture;
  char inName[] = "/tmp/door-screen-XXXXXX";
  int fd = mkstemp(inName);
  if (fd < 0) return picture;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  std::string command = "/usr/bin/python3 " + std::string(DOOR_SOURCE_DIR) +
                        "/tests/support/render_screen.py " + std::to_string(columns) + " " +
                        std::to_string(rows) + " < " + inName;
  FILE* out = popen(command.c_str(), "r");
  std::string text;
  if (out != nullptr) {
    char buf[65536];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, out)) > 0) text.append(buf, n);
    picture.ok = pclose(out) == 0;
  }
  unlink(inName);
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
  const auto count = static_cast<std::size_t>(rows);
  if (!picture.ok || lines.size() < 2 * count + 2) {
    picture.ok = false;
    return picture;
  }
  picture.rows.assign(lines.begin(), lines.begin() + rows);
  picture.colours.assign(lines.begin() + rows + 1, lines.begin() + 2 * rows + 1);
  std::sscanf(lines[2 * count + 1].c_str(), "%d %d", &picture.cursorColumn, &picture.cursorRow);
  return picture;
}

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
