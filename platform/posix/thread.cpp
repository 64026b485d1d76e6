// Threads over pthreads.  No thread is ever cancelled: the drivers' loops
// only block with a time-out, so a stop always finds them finished.
#include "platform/thread.h"

#include <limits.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <new>

namespace platform {

struct ThreadRecord {
  pthread_t id;
};

namespace {

// Instrumented code needs far deeper frames than the drivers' 16 KiB; the
// sanitizer runtimes also keep their own per-thread state on the stack.
#ifdef DOOR_SANITIZED
constexpr std::size_t kSanitizerStackBytes = 1024 * 1024;
#endif
// glibc carves static thread-local storage out of the stack; when a small
// stack cannot hold it, pthread_create refuses.  Grow up to this much.
constexpr std::size_t kLargestRetryBytes = 1024 * 1024;

struct StartInfo {
  ThreadEntryProc entry;
  void* argument;
};

void* Trampoline(void* raw) {
  StartInfo info = *static_cast<StartInfo*>(raw);
  delete static_cast<StartInfo*>(raw);
  info.entry(info.argument);
  return nullptr;
}

}  // namespace

std::size_t ThreadStackBytes(std::size_t stackBytes) {
  std::size_t size = stackBytes;
  long minimum = sysconf(_SC_THREAD_STACK_MIN);
  if (minimum < PTHREAD_STACK_MIN) minimum = PTHREAD_STACK_MIN;
  if (size < static_cast<std::size_t>(minimum)) size = static_cast<std::size_t>(minimum);
#ifdef DOOR_SANITIZED
  if (size < kSanitizerStackBytes) size = kSanitizerStackBytes;
#endif
  long page = sysconf(_SC_PAGESIZE);
  if (page > 0) {
    std::size_t p = static_cast<std::size_t>(page);
    size = (size + p - 1) / p * p;
  }
  return size;
}

ThreadRecord* StartThread(std::size_t stackBytes, ThreadEntryProc entry, void* argument) {
  if (entry == nullptr) return nullptr;
#ifdef M_ARENA_MAX
  // The line's threads allocate next to nothing; left alone, the C library
  // would give each its own heap, whose first pages every door would keep.
  // A board runs many doors, so the whole process shares one.
  static const bool oneHeap = mallopt(M_ARENA_MAX, 1) == 1;
  (void)oneHeap;
#endif
  std::size_t size = ThreadStackBytes(stackBytes);
  for (;;) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return nullptr;
    int rc = pthread_attr_setstacksize(&attr, size);
    pthread_t id{};
    auto* info = new StartInfo{entry, argument};
    // The new thread starts with the stop signals blocked, so they always
    // reach the main thread: a call it is blocked in is cut short, and the
    // door ends from there (process.h).  A driver thread's waits are all
    // bounded and need no signal.
    sigset_t stops;
    sigset_t before;
    sigemptyset(&stops);
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&stops, sig);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    if (rc == 0) rc = pthread_create(&id, &attr, Trampoline, info);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_attr_destroy(&attr);
    if (rc == 0) return new ThreadRecord{id};
    delete info;
    if (rc != EINVAL || size >= kLargestRetryBytes) return nullptr;
    size *= 2;
  }
}

void JoinThread(ThreadRecord* thread) {
  if (thread == nullptr) return;
  pthread_join(thread->id, nullptr);
  delete thread;
}

void DetachThread(ThreadRecord* thread) {
  if (thread == nullptr) return;
  pthread_detach(thread->id);
  delete thread;
}

}  // namespace platform
