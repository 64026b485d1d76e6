#pragma once
// Whether the threads of a process block or spin, read from /proc: how
// often they woke (voluntary context switches) and how often a look found
// one of them running, over a period the test measures on its own clock.  A blocked
// thread wakes only at its time-outs and is found sleeping; a spinning one
// is found running, or wakes at every turn of its loop.
#include <functional>
#include <string>
#include <vector>

// The thread ids of process `pid` (0: this process).
std::vector<int> ThreadIds(int pid = 0);
// The ids in `after` that are not in `before`: the threads a step started.
std::vector<int> NewThreads(const std::vector<int>& before, const std::vector<int>& after);
// The threads of this process that `step` started.  A thread is started
// and ended first, so a helper thread a sanitizer makes at the first start
// of a thread is there before and does not count.
std::vector<int> ThreadsStartedBy(const std::function<void()>& step);

struct ThreadActivity {
  long wakeups = 0;      // waits of the watched threads that ended, summed
  int samples = 0;       // looks taken
  int runningLooks = 0;  // looks that found at least one watched thread running
  long long ms = 0;      // the period watched
};

// Watches threads `tids` of `pid` for at least `ms`, looking at their states
// every few milliseconds.  A thread that ends meanwhile counts as asleep.
ThreadActivity WatchThreads(int pid, const std::vector<int>& tids, int ms);
// Every thread of `pid`, as it is when the watch starts.
ThreadActivity WatchProcess(int pid, int ms);
// Waits (at most `ms`) until threads `tids` of `pid` sleep: a short look
// finds none of them waking or running.  A thread that has just started,
// or just dealt with an event, settles into its wait (however slowly an
// emulator on a busy machine runs it there); one that polls or spins never
// does.  False when the deadline came first.
bool WaitUntilAsleep(int pid, const std::vector<int>& tids, int ms);

// Blocked: at most `maxWakeups` wake-ups, and found running in at most a
// quarter of the looks (a spinning thread is found running nearly always).
bool Blocks(const ThreadActivity& activity, long maxWakeups);
// "N wake-ups, M of K looks running, over T ms", for failure messages.
std::string Describe(const ThreadActivity& activity);
