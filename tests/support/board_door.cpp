#include "support/board_door.h"

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/clock.h"
#include "platform/socket.h"
#include "platform/spawn.h"
#include "support/emulator.h"

namespace fs = std::filesystem;

namespace {

constexpr int kConnectMs = 30000;
constexpr int kReapStepMs = 10;
// A door left running by a failed test gets this long after the hang-up.
constexpr int kLastWaitMs = 30000;

fs::path FreshDirectory() {
  std::random_device random;
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  for (;;) {
    const fs::path dir = base / ("board-door-" + std::to_string(random()));
    if (fs::create_directory(dir, ec)) return dir;
  }
}

// `path` as the system takes it at any length: on Windows "\\?\" and the
// whole path (which the standard library does not add itself), elsewhere
// as it is.
fs::path LongForm(const fs::path& path) {
  if (fs::path::preferred_separator != '\\') return path;
  return fs::path(L"\\\\?\\" + fs::absolute(path).make_preferred().wstring());
}

// A directory as the door's /P option and ansi.cfg give it: with its
// separator at the end.
std::string WithSeparator(const fs::path& dir) {
  std::string text = dir.string();
  const char separator = static_cast<char>(fs::path::preferred_separator);
  if (text.empty() || text.back() != separator) text += separator;
  return text;
}

}  // namespace

SocketEnd::~SocketEnd() { Close(); }

bool SocketEnd::Send(const std::string& bytes) {
  return platform::SocketSendAll(socket_, bytes.data(), static_cast<int>(bytes.size()), 30000);
}

bool SocketEnd::Pull(int ms) {
  if (closed_ || !socket_.Valid()) return false;
  if (platform::WaitSocket(socket_, false, nullptr, ms) == 0) return false;
  char block[4096];
  const platform::IoResult r = platform::SocketReceive(socket_, block, sizeof block);
  if (r.count > 0) {
    pending_.append(block, static_cast<std::size_t>(r.count));
    return true;
  }
  if (r.error != platform::IoError::WouldBlock) closed_ = true;
  return false;
}

std::string SocketEnd::ReadUntil(const std::string& needle, int ms) {
  const std::int64_t deadline = platform::MonotonicMs() + ms;
  // Only what came since the last look is searched again, so a long read
  // costs its length, not its square.
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = pending_.find(needle, from);
    if (at != std::string::npos) {
      std::string got = pending_.substr(0, at + needle.size());
      pending_.erase(0, at + needle.size());
      return got;
    }
    from = pending_.size() >= needle.size() ? pending_.size() - needle.size() + 1 : 0;
    const std::int64_t left = deadline - platform::MonotonicMs();
    if (left <= 0 || closed_) break;
    Pull(static_cast<int>(left));
  }
  std::string got;
  got.swap(pending_);
  return got;
}

std::string SocketEnd::Read(std::size_t count, int ms) {
  const std::int64_t deadline = platform::MonotonicMs() + ms;
  while (pending_.size() < count && !closed_) {
    const std::int64_t left = deadline - platform::MonotonicMs();
    if (left <= 0) break;
    Pull(static_cast<int>(left));
  }
  std::string got = pending_.substr(0, count);
  pending_.erase(0, got.size());
  return got;
}

bool SocketEnd::WaitClosed(int ms) {
  const std::int64_t deadline = platform::MonotonicMs() + ms;
  while (!closed_) {
    const std::int64_t left = deadline - platform::MonotonicMs();
    if (left <= 0) break;
    Pull(static_cast<int>(left));
  }
  return closed_;
}

void SocketEnd::Adopt(platform::SocketHandle socket) {
  Close();
  socket_ = socket;
  pending_.clear();
  closed_ = false;
}

void SocketEnd::Close() {
  platform::SocketClose(socket_);
  socket_ = platform::SocketHandle();
}

void ConnectOnLoopback(SocketEnd& caller, SocketEnd& board) {
  int error = 0;
  int port = 0;
  const platform::SocketHandle listener = platform::ListenTcp("127.0.0.1", 0, &port, &error);
  caller.Adopt(platform::ConnectTcp("127.0.0.1", port, kConnectMs, &error));
  board.Adopt(platform::AcceptTcp(listener, kConnectMs, &error));
  platform::SocketClose(listener);
}

ProgramCopy::ProgramCopy(const std::string& name) : dir_(FreshDirectory()) {
  const std::string file = name + DOOR_EXE_SUFFIX;
  program_ = dir_ / file;
  std::error_code ec;
  fs::copy_file(fs::path(DOOR_BINARY_DIR) / file, program_, ec);
}

ProgramCopy::~ProgramCopy() {
  std::error_code ec;
  fs::remove_all(LongForm(dir_), ec);
}

void ProgramCopy::WriteFile(const std::string& relative, const std::string& bytes) const {
  const fs::path path = LongForm(dir_ / relative);
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

BoardDoor::BoardDoor(const BoardDoorSetup& setup) : install_("ansi") {
  ConnectOnLoopback(caller_, board_);

  const fs::path node = install_.Dir() / setup.node;
  fs::create_directories(LongForm(node));
  if (setup.writeConfig) {
    install_.WriteFile("ansi.cfg", "4\n" + WithSeparator(node) + "\nSysOp\nThe Test BBS\n");
  }
  const std::int64_t handle = setup.handle == -2
                                  ? platform::LineHandleNumber(platform::AsLine(board_.Handle()))
                                  : setup.handle;
  if (setup.writeDropFile) {
    install_.WriteFile(setup.node + "/door32.sys", "2\n" + std::to_string(handle) +
                                                       "\n38400\nThe Test BBS 1.0\n1\nTest Caller\n"
                                                       "Test Caller\n100\n" +
                                                       std::to_string(setup.minutes) + "\n1\n1\n");
  }
  platform::SpawnRequest request;
  request.path = install_.Program().string();
  const std::string dropDir = setup.longPath ? LongForm(node).string() : WithSeparator(node);
  request.args = {"/N1", "/P" + dropDir};
  request.keepSocket = board_.Handle();
  request.outputPath = (install_.Dir() / "output.txt").string();
  request.detached = true;
  StartThroughEmulator(request);
  int error = 0;
  door_ = platform::SpawnProcess(request, &error);
}

BoardDoor::~BoardDoor() {
  if (door_.Valid() && !exitCode_) {
    caller_.Close();
    board_.Close();
    Wait(kLastWaitMs);
  }
}

std::optional<int> BoardDoor::Wait(int ms) {
  if (exitCode_ || !door_.Valid()) return exitCode_;
  const std::int64_t deadline = platform::MonotonicMs() + ms;
  for (;;) {
    int code = 0;
    if (platform::WaitProcess(door_, false, &code)) {
      exitCode_ = code;
      return exitCode_;
    }
    if (platform::MonotonicMs() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(kReapStepMs));
  }
}

std::string BoardDoor::Output() const { return ReadWholeFile(install_.Dir() / "output.txt"); }
