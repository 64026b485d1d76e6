#pragma once
// The built door started the way a Linux board starts it for a telnet
// caller: installed in a directory of its own with ansi.cfg beside it, a
// door32.sys naming an inherited socket (the board's end of a loopback TCP
// pair), no terminal (standard input and output on /dev/null).  The bench
// program plays the caller on the other end.  Also the readers of /proc that
// the idle and start-up figures come from.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

inline long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

[[noreturn]] inline void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The built door: `--door=PATH`, else `ansi` in the build directory above
// the benchmark programs (build-*/bench/ -> build-*/ansi).
inline std::string DoorBinaryPath(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--door=", 0) == 0) return arg.substr(7);
  }
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / "ansi").string();
}

// A connected TCP pair on 127.0.0.1, Nagle off on both ends (as a board and
// a caller's telnet client usually set it).
struct SocketPair {
  int board = -1;
  int caller = -1;
};

inline SocketPair MakeLoopbackPair() {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) Fail("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) Fail("bind");
  if (listen(listener, 1) != 0) Fail("listen");
  socklen_t len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  SocketPair pair;
  pair.caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (pair.caller < 0) Fail("socket");
  if (connect(pair.caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) Fail("connect");
  pair.board = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (pair.board < 0) Fail("accept");
  close(listener);
  int one = 1;
  setsockopt(pair.caller, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  setsockopt(pair.board, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return pair;
}

inline void SendAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = send(fd, bytes + done, size - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("send");
    done += static_cast<std::size_t>(n);
  }
}

// Reads from `fd` into `got` until `got` holds `needle` at or after `from`,
// or `ms` passed, or the peer closed.  `firstByteNs` (when given)
// receives the time the first byte arrived.  True when the needle came.
inline bool ReadUntil(int fd, std::string& got, const std::string& needle, int ms,
                      long long* firstByteNs = nullptr, std::size_t from = 0) {
  const long long until = NowNs() + static_cast<long long>(ms) * 1000000;
  std::size_t searchFrom = from;
  for (;;) {
    std::size_t found = got.find(needle, searchFrom);
    if (found != std::string::npos) return true;
    if (got.size() >= needle.size()) searchFrom = got.size() - needle.size() + 1;
    long long left = (until - NowNs()) / 1000000;
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char buffer[65536];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (firstByteNs != nullptr && got.size() == from) *firstByteNs = NowNs();
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

// What the door sends a telnet caller first: IAC WILL ECHO, IAC WILL BINARY,
// IAC WILL SUPPRESS-GO-AHEAD.
inline const std::string& Announcement() {
  static const std::string bytes("\xff\xfb\x01\xff\xfb\x00\xff\xfb\x03", 9);
  return bytes;
}
// The last bytes of every menu drawing.
inline const std::string& MenuEnd() {
  static const std::string bytes = "Selection\x1b[37m:\x1b[36m\r\n";
  return bytes;
}

// One door process for one telnet caller.
class DoorUnderTest {
 public:
  explicit DoorUnderTest(const std::string& binary) {
    namespace fs = std::filesystem;
    // Absolute: the child changes into the install before it starts it.
    fs::path base = fs::absolute(binary).parent_path() / "bench-tmp";
    fs::create_directories(base);
    std::string pattern = (base / "doorXXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
    dir_ = pattern;
    fs::path installed = fs::path(dir_) / "ansi";
    if (link(binary.c_str(), installed.c_str()) != 0) fs::copy_file(binary, installed);
    fs::create_directories(fs::path(dir_) / "node");
    pair_ = MakeLoopbackPair();
    WriteFile("ansi.cfg", "4\nnode\nSysop Name\nBench Board\n");
    WriteFile("node/door32.sys", "2\n" + std::to_string(pair_.board) +
                                     "\n38400\nBench BBS\n7\nReal Name\nHandle\n100\n60\n1\n1\n");

    std::string program = installed.string();
    std::string node = "/N1";
    char* args[] = {program.data(), node.data(), nullptr};
    int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0) Fail("open /dev/null");
    startNs_ = NowNs();
    pid_ = fork();
    if (pid_ < 0) Fail("fork");
    if (pid_ == 0) {
      // Only calls that are safe between fork and exec.
      dup2(devNull, 0);
      dup2(devNull, 1);
      dup2(devNull, 2);
      int flags = fcntl(pair_.board, F_GETFD);
      fcntl(pair_.board, F_SETFD, flags & ~FD_CLOEXEC);
      if (chdir(dir_.c_str()) != 0) _exit(121);
      execv(args[0], args);
      _exit(120);
    }
    close(devNull);
  }

  ~DoorUnderTest() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (pair_.board >= 0) close(pair_.board);
    if (pair_.caller >= 0) close(pair_.caller);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  DoorUnderTest(const DoorUnderTest&) = delete;
  DoorUnderTest& operator=(const DoorUnderTest&) = delete;

  int Pid() const { return pid_; }
  int Caller() const { return pair_.caller; }
  long long StartNs() const { return startNs_; }

  // Reads the announcement and the first menu.  `menuByteNs` receives the
  // arrival time of the first menu byte (the one after the announcement).
  bool ReadToMenu(int ms, long long* menuByteNs = nullptr) {
    std::string got;
    long long firstNs = 0;
    if (!ReadUntil(Caller(), got, Announcement(), ms, &firstNs)) return false;
    if (got.size() == Announcement().size()) {
      if (!ReadUntil(Caller(), got, MenuEnd(), ms, &firstNs, got.size())) return false;
    } else if (!ReadUntil(Caller(), got, MenuEnd(), ms)) {
      return false;
    }
    if (menuByteNs != nullptr) *menuByteNs = firstNs;
    return true;
  }

  // Quits from the menu ("9") and waits for the exit; the exit code, or -1.
  int Quit(int ms) {
    SendAll(Caller(), "9", 1);
    const long long until = NowNs() + static_cast<long long>(ms) * 1000000;
    while (NowNs() < until) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(2000);
    }
    return -1;
  }

 private:
  void WriteFile(const std::string& relative, const std::string& bytes) const {
    std::ofstream out(dir_ + "/" + relative, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::string dir_;
  SocketPair pair_;
  int pid_ = -1;
  bool ended_ = false;
  long long startNs_ = 0;
};

// What /proc tells about a whole process (every thread of it).
struct ProcessUsage {
  double cpuSeconds = 0;            // utime + stime of /proc/<pid>/stat
  long long runNs = 0;              // time on a CPU, summed over the threads' schedstat
  long long voluntarySwitches = 0;  // summed over /proc/<pid>/task/*/status
  long long involuntarySwitches = 0;
  int threads = 0;
};

inline long long StatusField(const std::string& path, const std::string& key) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() &&
        line[key.size()] == ':') {
      return std::atoll(line.c_str() + key.size() + 1);
    }
  }
  return 0;
}

inline ProcessUsage ReadUsage(int pid) {
  ProcessUsage usage;
  const std::string base = "/proc/" + std::to_string(pid);
  std::ifstream stat(base + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t close = text.rfind(')');
  if (close != std::string::npos) {
    // Fields after the command: state is field 3; utime and stime are 14, 15.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
      if (number == 14) utime = std::atoll(field.c_str());
      if (number == 15) stime = std::atoll(field.c_str());
    }
    usage.cpuSeconds =
        static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(base + "/task", ec)) {
    const std::string dir = task.path().string();
    usage.voluntarySwitches += StatusField(dir + "/status", "voluntary_ctxt_switches");
    usage.involuntarySwitches += StatusField(dir + "/status", "nonvoluntary_ctxt_switches");
    std::ifstream sched(dir + "/schedstat");
    long long ns = 0;
    if (sched >> ns) usage.runNs += ns;
    ++usage.threads;
  }
  return usage;
}

// Peak resident memory of a live process, in KiB.
inline long long PeakMemoryKiB(int pid) {
  return StatusField("/proc/" + std::to_string(pid) + "/status", "VmHWM");
}

}  // namespace bench
