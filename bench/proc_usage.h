#pragma once
// What /proc tells the benchmark programs about a running process: its
// processor time, its wake-ups and its peak memory, summed over its threads.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace bench {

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
