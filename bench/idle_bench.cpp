// Idle cost: the built door at its menu with nobody typing, on a telnet
// socket and with no terminal, as most nodes of a board spend their time.
// CPU time and wake-ups (voluntary context switches) of the whole process
// over the run; in the same run the same figures for a process that only
// sits blocked in poll(), the floor any waiting program can reach.
//
//   idle_bench [--seconds=30] [--door=PATH]
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench_door.h"
#include "proc_usage.h"
#include "report.h"

namespace {

// Targets: a board runs dozens of idle doors on a small machine.
constexpr double kMaxCpuPercent = 0.1;
constexpr double kMaxWakeupsPerSecond = 20;
constexpr int kMenuWaitMs = 5000;

struct IdleFigures {
  double cpuPercent = 0;  // of one core, from utime + stime
  double runPercent = 0;  // of one core, from the threads' schedstat
  double wakeupsPerSecond = 0;
  int threads = 0;
};

// A child that does nothing but wait in poll() on a pipe that never speaks.
int StartPollingChild(int* keepWriteEnd) {
  int fds[2];
  if (pipe(fds) != 0) bench::Fail("pipe");
  int pid = fork();
  if (pid < 0) bench::Fail("fork");
  if (pid == 0) {
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    for (;;) poll(&p, 1, -1);  // ended by SIGKILL
  }
  close(fds[0]);
  *keepWriteEnd = fds[1];
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = std::stoi(bench::Option(argc, argv, "seconds", "30"));
  const std::string door = bench::DoorBinaryPath(argc, argv);

  bench::DoorUnderTest node(door);
  if (!node.ReadToMenu(kMenuWaitMs)) {
    std::fprintf(stderr, "idle_bench: the door did not show its menu\n");
    return 1;
  }
  int pipeEnd = -1;
  const int poller = StartPollingChild(&pipeEnd);

  // Both measured over the same seconds, side by side.
  const bench::ProcessUsage doorBefore = bench::ReadUsage(node.Pid());
  const bench::ProcessUsage pollBefore = bench::ReadUsage(poller);
  const long long startNs = bench::NowNs();
  sleep(static_cast<unsigned>(seconds));
  const bench::ProcessUsage doorAfter = bench::ReadUsage(node.Pid());
  const bench::ProcessUsage pollAfter = bench::ReadUsage(poller);
  const double elapsed = static_cast<double>(bench::NowNs() - startNs) / 1e9;
  auto figures = [elapsed](const bench::ProcessUsage& a, const bench::ProcessUsage& b) {
    IdleFigures f;
    f.cpuPercent = (b.cpuSeconds - a.cpuSeconds) / elapsed * 100;
    f.runPercent = static_cast<double>(b.runNs - a.runNs) / 1e9 / elapsed * 100;
    f.wakeupsPerSecond = static_cast<double>(b.voluntarySwitches - a.voluntarySwitches) / elapsed;
    f.threads = b.threads;
    return f;
  };
  const IdleFigures doorFigures = figures(doorBefore, doorAfter);
  const IdleFigures pollFigures = figures(pollBefore, pollAfter);

  kill(poller, SIGKILL);
  waitpid(poller, nullptr, 0);
  close(pipeEnd);
  const int code = node.Quit(kMenuWaitMs);

  const std::string span = " (" + std::to_string(seconds) + " s)";
  bench::Row("idle door: CPU, utime+stime" + span,
             bench::Fixed(doorFigures.cpuPercent, 3) + " % of a core", "<= 0.1 %",
             bench::Verdict(doorFigures.cpuPercent <= kMaxCpuPercent));
  bench::Row("idle door: CPU, schedstat run time" + span,
             bench::Fixed(doorFigures.runPercent, 4) + " % of a core");
  bench::Row("idle door: wake-ups (voluntary switches, " + std::to_string(doorFigures.threads) +
                 " threads)" + span,
             bench::Fixed(doorFigures.wakeupsPerSecond, 2) + " /s", "<= 20 /s",
             bench::Verdict(doorFigures.wakeupsPerSecond <= kMaxWakeupsPerSecond));
  bench::Row("idle poll() process: CPU, utime+stime" + span,
             bench::Fixed(pollFigures.cpuPercent, 3) + " % of a core");
  bench::Row("idle poll() process: wake-ups" + span,
             bench::Fixed(pollFigures.wakeupsPerSecond, 2) + " /s");
  if (code != 0) {
    std::fprintf(stderr, "idle_bench: the door ended with %d instead of 0 on quit\n", code);
    return 1;
  }
  return 0;
}
