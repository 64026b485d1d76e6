// Start-up and memory: from starting the door process (the fork, as a
// board does it) to the first byte of the menu at the caller, over several
// starts; and the door's peak resident memory (VmHWM) while it sits at the
// menu.
//
//   startup_bench [--starts=20] [--door=PATH]
#include <cstdio>
#include <string>
#include <vector>

#include "bench_door.h"
#include "proc_usage.h"
#include "report.h"

namespace {

constexpr double kMaxStartupMs = 20;
constexpr double kMaxPeakMiB = 8;
constexpr int kWaitMs = 5000;

}  // namespace

int main(int argc, char** argv) {
  const int starts = std::stoi(bench::Option(argc, argv, "starts", "20"));
  const std::string door = bench::DoorBinaryPath(argc, argv);
  std::vector<double> startupMs;
  std::vector<double> peakKiB;
  for (int i = 0; i < starts; ++i) {
    bench::DoorUnderTest node(door);
    long long menuNs = 0;
    if (!node.ReadToMenu(kWaitMs, &menuNs)) {
      std::fprintf(stderr, "startup_bench: the door did not show its menu\n");
      return 1;
    }
    startupMs.push_back(static_cast<double>(menuNs - node.StartNs()) / 1e6);
    peakKiB.push_back(static_cast<double>(bench::PeakMemoryKiB(node.Pid())));
    if (node.Quit(kWaitMs) != 0) {
      std::fprintf(stderr, "startup_bench: the door did not quit with 0\n");
      return 1;
    }
  }
  const double median = bench::Median(startupMs);
  const double worst = bench::Percentile(startupMs, 100);
  const double peakMiB = bench::Percentile(peakKiB, 100) / 1024;
  const std::string n = std::to_string(starts) + " starts";
  bench::Row("start-up to the first menu byte, median (" + n + ")", bench::Fixed(median, 2) + " ms",
             "< 20 ms", bench::Verdict(median < kMaxStartupMs));
  bench::Row("start-up to the first menu byte, slowest", bench::Fixed(worst, 2) + " ms");
  bench::Row("peak memory at the menu (VmHWM, largest of " + n + ")",
             bench::Fixed(peakMiB, 2) + " MiB", "< 8 MiB", bench::Verdict(peakMiB < kMaxPeakMiB));
  return 0;
}
