// The board stand-in under a crowd: doorserve with the built door, and many
// callers connecting at the same moment on loopback.  Each caller waits for
// the menu (the time from its connect to the first menu byte, the byte
// after the door's announcement, is the figure), then quits.  Every caller
// must be served; afterwards no door may be left and doorserve's
// descriptors and memory must be what they were before the crowd.
//
// Four crowds: callers that wait for the board to speak, callers that
// send IAC DO ECHO, IAC DO SUPPRESS-GO-AHEAD as soon as they are connected,
// callers of a board started with --raw, and twice as many callers as a
// board started with --max-callers takes: the first half is served, the
// other half gets the busy line and is let go (no door started for them).
//
//   serve_load_bench [--callers=200] [--door=PATH]
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_door.h"
#include "proc_usage.h"
#include "report.h"
#include "support/waiting.h"

namespace fs = std::filesystem;

namespace {

constexpr double kMaxP99Ms = 2000;
// Bounds the run only.
constexpr int kDeadlineMs = 60000;

struct Caller {
  int fd = -1;
  long long connectNs = 0;
  long long menuByteNs = 0;  // 0 until the first menu byte came
  std::string got;
  bool menu = false;    // the whole menu came
  bool closed = false;  // the board closed the connection after the quit
};

const std::string kBusyLine = "all nodes are busy, try again later\r\n";

int OpenFds(int pid) {
  int n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    ++n;
  }
  return n;
}

long long RssKiB(int pid) {
  return bench::StatusField("/proc/" + std::to_string(pid) + "/status", "VmRSS");
}

// The kernel's count of connections dropped from full listen queues.
long long ListenDrops() {
  std::ifstream in("/proc/net/netstat");
  std::string names;
  std::string values;
  while (std::getline(in, names) && std::getline(in, values)) {
    if (names.rfind("TcpExt:", 0) != 0) continue;
    std::istringstream n(names);
    std::istringstream v(values);
    std::string name;
    std::string value;
    while (n >> name && v >> value) {
      if (name == "ListenDrops") return std::atoll(value.c_str());
    }
  }
  return 0;
}

int ConnectStart(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) bench::Fail("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
    bench::Fail("connect");
  }
  return fd;
}

struct CrowdResult {
  std::vector<double> menuMs;
  int served = 0;
  int closed = 0;
  int turnedAway = 0;  // got the busy line alone, then the close
  int loggedCalls = 0;
  int doorsLeft = 0;
  int fdsAfter = 0;
  long long rssAfter = 0;
  long long listenDrops = 0;
};

// doorserve with the door installed for the run.
class Serve {
 public:
  Serve(const std::string& door, bool raw, int maxCallers)
      : install_("4\nnode\nSysop Name\nBench Board\n", fs::absolute(door).string()) {
    const int out = MakeScratchFile("");
    DoorStart start(
        {"--port", "0", "--door", install_.Binary(), "--nodes", install_.Dir() + "nodes"});
    if (raw) start.args.push_back("--raw");
    if (maxCallers > 0) {
      start.args.push_back("--max-callers");
      start.args.push_back(std::to_string(maxCallers));
    }
    start.program = (fs::absolute(door).parent_path() / "doorserve").string();
    start.stdoutFd = out;
    process_ = std::make_unique<DoorProcess>(install_, start);
    const std::string marker = "listening on 127.0.0.1:";
    WaitUntil([&] { return ReadDescriptorFile(out).find('\n') != std::string::npos; }, kDeadlineMs);
    const std::string listening = ReadDescriptorFile(out);
    const std::size_t at = listening.find(marker);
    if (at != std::string::npos) port_ = std::atoi(listening.c_str() + at + marker.size());
    CloseFd(out);
    fdsBefore = OpenFds(process_->Pid());
    rssBefore = RssKiB(process_->Pid());
  }
  ~Serve() {
    process_->Signal(SIGTERM);
    process_->Wait(kDeadlineMs);
  }
  int Port() const { return port_; }
  DoorProcess& Process() { return *process_; }
  std::string Door() const { return install_.Binary(); }

  int fdsBefore = 0;
  long long rssBefore = 0;

 private:
  DoorInstall install_;
  int port_ = 0;
  std::unique_ptr<DoorProcess> process_;
};

// The calls that have ended: a call's first line says "connected", its
// last how the door ended.
int LogLines(const std::string& log) {
  int lines = 0;
  for (std::size_t p = log.find("doorserve: node "); p != std::string::npos;
       p = log.find("doorserve: node ", p + 1)) {
    const std::size_t end = log.find('\n', p);
    if (log.substr(p, end == std::string::npos ? end : end - p).find(" exit ") !=
        std::string::npos) {
      ++lines;
    }
  }
  return lines;
}

// One crowd of `callers` against `serve`, which has already served
// `earlierCalls` and will serve `served` of these.
CrowdResult Crowd(Serve& serve, int callers, int served, int earlierCalls, bool callerSpeaksFirst) {
  CrowdResult result;
  const int port = serve.Port();
  if (port <= 0) {
    std::fprintf(stderr, "serve_load_bench: doorserve did not start\n");
    return result;
  }
  const long long dropsBefore = ListenDrops();

  std::vector<Caller> crowd(static_cast<std::size_t>(callers));
  for (Caller& c : crowd) {
    c.connectNs = bench::NowNs();
    c.fd = ConnectStart(port);
  }
  const std::string& announcement = expected::kTelnetAnnouncements;
  const long long until = bench::NowNs() + static_cast<long long>(kDeadlineMs) * 1000000;
  std::vector<pollfd> fds;
  std::vector<bool> spoke(crowd.size(), !callerSpeaksFirst);
  for (;;) {
    fds.clear();
    for (Caller& c : crowd) {
      if (c.closed) continue;
      fds.push_back({c.fd, static_cast<short>(POLLIN | POLLOUT), 0});
    }
    if (fds.empty() || bench::NowNs() > until) break;
    if (poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) bench::Fail("poll");
    std::size_t k = 0;
    for (std::size_t i = 0; i < crowd.size(); ++i) {
      Caller& c = crowd[i];
      if (c.closed) continue;
      const short ev = fds[k++].revents;
      if ((ev & POLLOUT) != 0 && !spoke[i]) {
        spoke[i] = true;
        SendAll(c.fd, "\xff\xfd\x01\xff\xfd\x03");
      }
      if ((ev & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[8192];
      const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) {
        c.closed = true;
        if (c.menu) ++result.closed;
        if (!c.menu && c.got == kBusyLine) ++result.turnedAway;
        continue;
      }
      c.got.append(buffer, static_cast<std::size_t>(n));
      const std::size_t at = c.got.find(announcement);
      if (c.menuByteNs == 0 && at != std::string::npos && c.got.size() > at + announcement.size()) {
        c.menuByteNs = bench::NowNs();
      }
      if (!c.menu && c.got.find(expected::kMenuEnd) != std::string::npos) {
        c.menu = true;
        ++result.served;
        result.menuMs.push_back(static_cast<double>(c.menuByteNs - c.connectNs) / 1e6);
        SendAll(c.fd, "9");
      }
    }
  }
  for (Caller& c : crowd) CloseFd(c.fd);
  result.listenDrops = ListenDrops() - dropsBefore;

  // Every call ends in its log line; then the lingering closes are done
  // and doorserve holds what it held before.
  WaitUntil(
      [&] {
        result.loggedCalls = LogLines(serve.Process().StdErr()) - earlierCalls;
        return result.loggedCalls >= served;
      },
      kDeadlineMs);
  const int pid = serve.Process().Pid();
  WaitUntil([&] { return OpenFds(pid) <= serve.fdsBefore; }, kDeadlineMs);
  result.fdsAfter = OpenFds(pid);
  result.rssAfter = RssKiB(pid);
  result.doorsLeft = ProcessesRunning(serve.Door());
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const int callers = std::stoi(bench::Option(argc, argv, "callers", "200"));
  const std::string door = bench::DoorBinaryPath(argc, argv);
  struct Kind {
    const char* name;
    bool raw;
    bool speaksFirst;
    bool halfCapped;  // --max-callers half the crowd
  };
  const Kind kinds[] = {
      {"callers waiting for the board", false, false, false},
      {"callers sending IAC DO first", false, true, false},
      {"--raw", true, false, false},
      {"--raw, --max-callers half of them", true, false, true},
  };
  bool allMet = true;
  for (const Kind& kind : kinds) {
    const int cap = kind.halfCapped ? std::max(1, callers / 2) : 0;
    const int served = cap > 0 ? cap : callers;
    const int away = callers - served;
    Serve serve(door, kind.raw, cap);
    // Two crowds one after the other: the second shows whether anything
    // the first left behind keeps growing.
    const CrowdResult first = Crowd(serve, callers, served, 0, kind.speaksFirst);
    const CrowdResult r = Crowd(serve, callers, served, served, kind.speaksFirst);
    const std::string who =
        "doorserve, " + std::to_string(callers) + " callers at once, " + kind.name;
    const bool everyone = first.served == served && first.closed == served &&
                          first.loggedCalls == served && first.turnedAway == away &&
                          r.served == served && r.closed == served && r.loggedCalls == served &&
                          r.turnedAway == away;
    std::vector<double> both = first.menuMs;
    both.insert(both.end(), r.menuMs.begin(), r.menuMs.end());
    const double p99 = bench::Percentile(both, 99);
    // Memory is flat when the second crowd adds no more than a page or
    // two to what the first left (the allocator keeps what it was given).
    const bool clean = first.doorsLeft == 0 && r.doorsLeft == 0 &&
                       first.fdsAfter == serve.fdsBefore && r.fdsAfter == serve.fdsBefore &&
                       r.rssAfter <= first.rssAfter + 64;
    allMet = allMet && everyone && p99 < kMaxP99Ms && clean;
    bench::Row(who + ": served (two crowds)",
               std::to_string(first.served + r.served) + " menus, " +
                   std::to_string(first.closed + r.closed) + " quits, " +
                   std::to_string(first.loggedCalls + r.loggedCalls) + " log lines" +
                   (away > 0 ? ", " + std::to_string(first.turnedAway + r.turnedAway) +
                                   " told all nodes are busy"
                             : std::string()),
               away > 0
                   ? std::to_string(2 * served) + " served, " + std::to_string(2 * away) + " told"
                   : "all " + std::to_string(2 * callers),
               bench::Verdict(everyone));
    bench::Row(who + ": first menu byte p50 / p99",
               bench::Fixed(bench::Median(both), 0) + " / " + bench::Fixed(p99, 0) + " ms",
               "p99 < 2000 ms", bench::Verdict(p99 < kMaxP99Ms));
    auto mib = [](long long kib) { return bench::Fixed(static_cast<double>(kib) / 1024.0, 1); };
    bench::Row(who + ": doors left; fds and RSS before / after each crowd",
               std::to_string(first.doorsLeft + r.doorsLeft) + "; " +
                   std::to_string(serve.fdsBefore) + " / " + std::to_string(first.fdsAfter) +
                   " / " + std::to_string(r.fdsAfter) + " fds; " + mib(serve.rssBefore) + " / " +
                   mib(first.rssAfter) + " / " + mib(r.rssAfter) + " MiB; " +
                   std::to_string(first.listenDrops + r.listenDrops) + " listen drops",
               "0; flat", bench::Verdict(clean));
  }
  return allMet ? 0 : 1;
}
