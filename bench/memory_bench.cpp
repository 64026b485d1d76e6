// Memory of many nodes: the built door started many times over, each at
// its menu on a telnet socket with no terminal, as a board's idle nodes sit.
// For each door its proportional set size (Pss of /proc/<pid>/smaps_rollup:
// its own pages plus its share of the pages the doors share, such as the
// program's code), its resident set, threads and descriptors; the figure is
// the median door, and the total for 1,000 of them.
//
//   memory_bench [--doors=50] [--door=PATH]
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_door.h"
#include "proc_usage.h"
#include "report.h"

namespace {

constexpr double kMaxPssKiB = 250;
constexpr int kMenuWaitMs = 10000;
constexpr int kQuitWaitMs = 10000;

int OpenDescriptors(int pid) {
  int n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    ++n;
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = std::stoi(bench::Option(argc, argv, "doors", "50"));
  const std::string door = bench::DoorBinaryPath(argc, argv);
  std::vector<std::unique_ptr<bench::DoorUnderTest>> doors;
  for (int i = 0; i < count; ++i) {
    doors.push_back(std::make_unique<bench::DoorUnderTest>(door));
    if (!doors.back()->ReadToMenu(kMenuWaitMs)) {
      std::fprintf(stderr, "memory_bench: door %d did not show its menu\n", i + 1);
      return 1;
    }
  }
  // All of them at the menu at once, so that the shared pages are shared.
  std::vector<double> pss, rss, threads, descriptors;
  for (auto& node : doors) {
    const std::string base = "/proc/" + std::to_string(node->Pid());
    pss.push_back(static_cast<double>(bench::StatusField(base + "/smaps_rollup", "Pss")));
    rss.push_back(static_cast<double>(bench::StatusField(base + "/smaps_rollup", "Rss")));
    threads.push_back(static_cast<double>(bench::ReadUsage(node->Pid()).threads));
    descriptors.push_back(OpenDescriptors(node->Pid()));
  }
  for (auto& node : doors) {
    if (node->Quit(kQuitWaitMs) != 0) {
      std::fprintf(stderr, "memory_bench: a door did not quit with 0\n");
      return 1;
    }
  }
  const double medianPss = bench::Median(pss);
  const std::string n = std::to_string(count) + " doors";
  bench::Row("idle door at the menu: Pss per door (median of " + n + " at once)",
             bench::Fixed(medianPss, 0) + " KiB (largest " +
                 bench::Fixed(bench::Percentile(pss, 100), 0) + ")",
             "<= 250 KiB", bench::Verdict(medianPss <= kMaxPssKiB));
  bench::Row("1,000 idle doors: Pss in all (1,000 x the median)",
             bench::Fixed(medianPss * 1000 / 1024, 0) + " MiB");
  bench::Row("idle door at the menu: Rss, threads, descriptors (median)",
             bench::Fixed(bench::Median(rss), 0) + " KiB, " +
                 bench::Fixed(bench::Median(threads), 0) + ", " +
                 bench::Fixed(bench::Median(descriptors), 0));
  return 0;
}
