// Idle cost: the built door at its menu with nobody typing, on a telnet
// socket and with no terminal (headless), as most nodes of a board spend
// their time.  Several such doors sit idle side by side; over the run, the
// processor time and the wake-ups (voluntary context switches) of each
// whole process, the figures per door; in the same run the same figures
// for a process that only sits blocked in poll(), the floor any waiting
// program can reach.  A headless door wakes only when something may be
// due (a minute of the session clock, the inactivity limit), so its
// wake-ups are counted per minute, per door, over a run of a minute or
// more: a shorter one may fall between two of a door's minutes and says
// nothing.
//
//   idle_bench [--seconds=60] [--doors=10] [--door=PATH]
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_door.h"
#include "proc_usage.h"
#include "report.h"

namespace {

// Targets: a board runs hundreds of idle doors on a small machine.
constexpr double kMaxCpuPercent = 0.1;
constexpr double kMaxWakeupsPerMinute = 2;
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
  const int seconds = std::stoi(bench::Option(argc, argv, "seconds", "60"));
  const int count = std::stoi(bench::Option(argc, argv, "doors", "10"));
  const std::string door = bench::DoorBinaryPath(argc, argv);

  std::vector<std::unique_ptr<bench::DoorUnderTest>> nodes;
  for (int i = 0; i < count; ++i) {
    nodes.push_back(std::make_unique<bench::DoorUnderTest>(door));
    if (!nodes.back()->ReadToMenu(kMenuWaitMs)) {
      std::fprintf(stderr, "idle_bench: door %d did not show its menu\n", i + 1);
      return 1;
    }
  }
  int pipeEnd = -1;
  const int poller = StartPollingChild(&pipeEnd);

  // All measured over the same seconds, side by side.
  std::vector<bench::ProcessUsage> doorsBefore;
  for (auto& node : nodes) doorsBefore.push_back(bench::ReadUsage(node->Pid()));
  const bench::ProcessUsage pollBefore = bench::ReadUsage(poller);
  const long long startNs = bench::NowNs();
  sleep(static_cast<unsigned>(seconds));
  std::vector<bench::ProcessUsage> doorsAfter;
  for (auto& node : nodes) doorsAfter.push_back(bench::ReadUsage(node->Pid()));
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
  IdleFigures doorFigures;  // per door: the doors' sums over their number
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const IdleFigures f = figures(doorsBefore[i], doorsAfter[i]);
    doorFigures.cpuPercent += f.cpuPercent / count;
    doorFigures.runPercent += f.runPercent / count;
    doorFigures.wakeupsPerSecond += f.wakeupsPerSecond / count;
    doorFigures.threads = f.threads;
  }
  const IdleFigures pollFigures = figures(pollBefore, pollAfter);

  kill(poller, SIGKILL);
  waitpid(poller, nullptr, 0);
  close(pipeEnd);
  int code = 0;
  for (auto& node : nodes) {
    const int quit = node->Quit(kMenuWaitMs);
    if (quit != 0) code = quit;
  }

  const double wakeupsPerMinute = doorFigures.wakeupsPerSecond * 60;
  const std::string span =
      " (" + std::to_string(count) + " doors, " + std::to_string(seconds) + " s)";
  bench::Row("idle door: CPU, utime+stime, per door" + span,
             bench::Fixed(doorFigures.cpuPercent, 3) + " % of a core", "<= 0.1 %",
             bench::Verdict(doorFigures.cpuPercent <= kMaxCpuPercent));
  bench::Row("idle door: CPU, schedstat run time, per door" + span,
             bench::Fixed(doorFigures.runPercent, 4) + " % of a core");
  const std::string wakeups = "idle headless door: wake-ups (voluntary switches, " +
                              std::to_string(doorFigures.threads) + " threads), per door" + span;
  if (seconds >= 60) {
    bench::Row(wakeups, bench::Fixed(wakeupsPerMinute, 2) + " /min", "<= 2 /min",
               bench::Verdict(wakeupsPerMinute <= kMaxWakeupsPerMinute));
  } else {
    bench::Row(wakeups, bench::Fixed(wakeupsPerMinute, 2) + " /min (a minute or more says more)");
  }
  bench::Row("idle poll() process: CPU, utime+stime (" + std::to_string(seconds) + " s)",
             bench::Fixed(pollFigures.cpuPercent, 3) + " % of a core");
  bench::Row("idle poll() process: wake-ups (" + std::to_string(seconds) + " s)",
             bench::Fixed(pollFigures.wakeupsPerSecond * 60, 2) + " /min");
  if (code != 0) {
    std::fprintf(stderr, "idle_bench: a door ended with %d instead of 0 on quit\n", code);
    return 1;
  }
  return 0;
}
