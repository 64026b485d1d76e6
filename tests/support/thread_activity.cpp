#include "support/thread_activity.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/waiting.h"

namespace {

std::string TaskDir(int pid) {
  return "/proc/" + (pid == 0 ? std::string("self") : std::to_string(pid)) + "/task/";
}

// The wake-ups of one thread: its voluntary context switches, one for each
// wait of its that ended; -1 when gone.  Its involuntary ones are left out:
// those are a running thread made to give way, which a busy machine or an
// emulator (whose threads run long translating code) makes plenty of, and
// a thread asleep in its wait never has.
long Switches(int pid, int tid) {
  std::ifstream in(TaskDir(pid) + std::to_string(tid) + "/status");
  if (!in) return -1;
  const std::string field = "voluntary_ctxt_switches:";
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, field.size(), field) == 0) return std::stol(line.substr(field.size()));
  }
  return 0;
}

// The one-letter state of one thread ('R' running or runnable, 'S' asleep,
// ...); '?' when gone.
char State(int pid, int tid) {
  std::ifstream in(TaskDir(pid) + std::to_string(tid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return '?';
  return stat[close + 2];
}

}  // namespace

std::vector<int> ThreadIds(int pid) {
  std::vector<int> ids;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(TaskDir(pid), ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit)) {
      ids.push_back(std::stoi(name));
    }
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::vector<int> NewThreads(const std::vector<int>& before, const std::vector<int>& after) {
  std::vector<int> fresh;
  for (int id : after) {
    if (std::find(before.begin(), before.end(), id) == before.end()) fresh.push_back(id);
  }
  return fresh;
}

std::vector<int> ThreadsStartedBy(const std::function<void()>& step) {
  std::thread([] {}).join();
  const std::vector<int> before = ThreadIds();
  step();
  return NewThreads(before, ThreadIds());
}

ThreadActivity WatchThreads(int pid, const std::vector<int>& tids, int ms) {
  constexpr int kLookMs = 10;
  ThreadActivity activity;
  std::vector<long> start(tids.size());
  for (std::size_t i = 0; i < tids.size(); ++i) start[i] = Switches(pid, tids[i]);
  const long long begin = NowMs();
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs));
    ++activity.samples;
    for (int tid : tids) {
      if (State(pid, tid) == 'R') {
        ++activity.runningLooks;
        break;
      }
    }
  } while (NowMs() - begin < ms);
  activity.ms = NowMs() - begin;
  for (std::size_t i = 0; i < tids.size(); ++i) {
    const long now = Switches(pid, tids[i]);
    if (start[i] >= 0 && now >= start[i]) activity.wakeups += now - start[i];
  }
  return activity;
}

ThreadActivity WatchProcess(int pid, int ms) { return WatchThreads(pid, ThreadIds(pid), ms); }

bool WaitUntilAsleep(int pid, const std::vector<int>& tids, int ms) {
  constexpr int kSettledLookMs = 50;
  const long long begin = NowMs();
  while (NowMs() - begin < ms) {
    const ThreadActivity look = WatchThreads(pid, tids, kSettledLookMs);
    if (look.wakeups == 0 && look.runningLooks == 0) return true;
  }
  return false;
}

bool Blocks(const ThreadActivity& activity, long maxWakeups) {
  return activity.wakeups <= maxWakeups && activity.runningLooks * 4 <= activity.samples;
}

std::string Describe(const ThreadActivity& activity) {
  return std::to_string(activity.wakeups) + " wake-ups, " + std::to_string(activity.runningLooks) +
         " of " + std::to_string(activity.samples) + " looks running, over " +
         std::to_string(activity.ms) + " ms";
}
