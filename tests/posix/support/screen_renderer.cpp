#include "support/screen_renderer.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "support/waiting.h"

namespace {

std::string SizeWords(int columns, int rows) {
  return std::to_string(columns) + " " + std::to_string(rows) + "\n";
}

}  // namespace

bool TerminalPicture::Shows(const std::string& text) const {
  for (const std::string& r : rows) {
    if (r.find(text) != std::string::npos) return true;
  }
  return false;
}

ScreenRenderer::ScreenRenderer(int columns, int rows) : columns_(columns), rows_(rows) {}

ScreenRenderer::~ScreenRenderer() { Stop(); }

bool ScreenRenderer::Start() {
  if (fd_ >= 0) return true;
  if (broken_) return false;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    broken_ = true;
    return false;
  }
  const std::string script = std::string(DOOR_SOURCE_DIR) + "/tests/posix/support/render_screen.py";
  pid_ = fork();
  if (pid_ == 0) {
    dup2(pair[1], 0);
    dup2(pair[1], 1);
    close_range(3, ~0U, 0);  // no test descriptor stays open in the emulator
    char python[] = "/usr/bin/python3";
    std::string path = script;
    char* argv[] = {python, path.data(), nullptr};
    execv(argv[0], argv);
    _exit(127);
  }
  close(pair[1]);
  if (pid_ < 0) {
    close(pair[0]);
    broken_ = true;
    return false;
  }
  fd_ = pair[0];
  return Send("screen " + SizeWords(columns_, rows_), kHangMs);
}

void ScreenRenderer::Stop() {
  if (fd_ >= 0) close(fd_);  // the emulator reads the end and leaves
  fd_ = -1;
  if (pid_ > 0) {
    const long long deadline = NowMs() + kHangMs;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (NowMs() >= deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      usleep(2000);
    }
  }
  pid_ = -1;
}

bool ScreenRenderer::Send(const std::string& bytes, int ms) {
  const long long deadline = NowMs() + ms;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    pollfd p{fd_, POLLOUT, 0};
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && LeftMs(deadline) > 0 &&
        poll(&p, 1, LeftMs(deadline)) >= 0) {
      continue;
    }
    broken_ = true;
    return false;
  }
  return true;
}

void ScreenRenderer::Reset(int columns, int rows) {
  std::lock_guard<std::mutex> lock(mutex_);
  columns_ = columns;
  rows_ = rows;
  if (fd_ >= 0) Send("screen " + SizeWords(columns, rows), kHangMs);
}

void ScreenRenderer::Feed(const std::string& bytes) {
  if (bytes.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Start()) return;
  Send("feed " + std::to_string(bytes.size()) + "\n", kHangMs);
  Send(bytes, kHangMs);
}

void ScreenRenderer::Resize(int columns, int rows) {
  std::lock_guard<std::mutex> lock(mutex_);
  columns_ = columns;
  rows_ = rows;
  if (fd_ >= 0) Send("resize " + SizeWords(columns, rows), kHangMs);
}

void ScreenRenderer::EightBit() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Start()) Send("eightbit\n", kHangMs);
}

bool ScreenRenderer::Ask(const std::string& command, int ms, std::string* answer) {
  if (!Start() || !Send(command, ms)) return false;
  const long long deadline = NowMs() + ms;
  std::size_t end;
  while ((end = answer_.find("\nend\n")) == std::string::npos) {
    pollfd p{fd_, POLLIN, 0};
    if (LeftMs(deadline) == 0 || poll(&p, 1, LeftMs(deadline)) <= 0) {
      broken_ = true;
      return false;
    }
    char buf[65536];
    const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      broken_ = true;
      return false;
    }
    if (n > 0) answer_.append(buf, static_cast<std::size_t>(n));
  }
  *answer = answer_.substr(0, end + 1);
  answer_.erase(0, end + 5);
  return true;
}

TerminalState ScreenRenderer::State(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  TerminalState state;
  std::string text;
  if (!Ask("state\n", ms, &text)) return state;
  char fg = '?', bg = '?';
  char flags[6] = {};
  if (std::sscanf(text.c_str(), "%d %c %c %d %c %c %5s", &state.shift, &state.g0, &state.g1,
                  &state.columns, &fg, &bg, flags) != 7) {
    return state;
  }
  state.attributes = std::string(1, fg) + " " + bg + " " + flags;
  state.ok = true;
  return state;
}

std::string ScreenRenderer::Answers(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string hex;
  if (!Ask("answers\n", ms, &hex)) return "";
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

TerminalPicture ScreenRenderer::Picture(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  TerminalPicture picture;
  std::string text;
  if (!Ask("show\n", ms, &text)) return picture;

  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t nl = text.find('\n', pos);
    lines.push_back(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
  const auto count = static_cast<std::size_t>(rows_);
  if (lines.size() != 2 * count + 2 || lines[count] != "--") return picture;
  picture.rows.assign(lines.begin(), lines.begin() + rows_);
  picture.colours.assign(lines.begin() + rows_ + 1, lines.begin() + 2 * rows_ + 1);
  std::sscanf(lines[2 * count + 1].c_str(), "%d %d", &picture.cursorColumn, &picture.cursorRow);
  picture.ok = true;
  return picture;
}

TerminalPicture RenderTerminal(const std::string& bytes, int columns, int rows) {
  static ScreenRenderer shared(columns, rows);
  shared.Reset(columns, rows);
  shared.Feed(bytes);
  return shared.Picture(kHangMs);
}
