// Events, locks and threads of the line drivers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "comm/comm_event.h"
#include "comm/comm_lock.h"
#include "comm/comm_thread.h"
#include "platform/event.h"
#include "support/telnet_peer.h"
#include "support/waiting.h"

namespace {

TEST(CommEvent, WithoutCreateEverythingIsHarmlessAndWaitReportsNotSignalled) {
  CommEvent e;
  e.Set();
  e.Reset();
  EXPECT_FALSE(e.Exists());
  EXPECT_FALSE(e.WaitFor(10));
}

TEST(CommEvent, StaysSignalledUntilReset) {
  CommEvent e;
  ASSERT_TRUE(e.Create(false));
  EXPECT_FALSE(e.WaitFor(0));
  e.Set();
  EXPECT_TRUE(e.WaitFor(0));
  EXPECT_TRUE(e.WaitFor(0));  // manual reset: a wait does not clear it
  e.Set();                    // setting twice is one signal
  e.Reset();
  EXPECT_FALSE(e.WaitFor(0));
}

TEST(CommEvent, CreatedSignalled) {
  CommEvent e;
  ASSERT_TRUE(e.Create(true));
  EXPECT_TRUE(e.WaitFor(0));
}

TEST(CommEvent, TimedWaitLastsAboutItsTimeOut) {
  CommEvent e;
  ASSERT_TRUE(e.Create(false));
  const auto start = Clock::now();
  EXPECT_FALSE(e.WaitFor(60));
  const long long took = MsSince(start);
  EXPECT_GE(took, 55);
  EXPECT_LT(took, kHangMs);
}

TEST(CommEvent, SetFromAnotherThreadWakesAWaiter) {
  CommEvent e;
  ASSERT_TRUE(e.Create(false));
  std::thread setter([&e] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    e.Set();
  });
  const auto start = Clock::now();
  EXPECT_TRUE(e.WaitFor(kHangMs));
  EXPECT_LT(MsSince(start), kHangMs / 2);  // woken by the set, not at the wait's end
  setter.join();
}

TEST(CommEvent, ReleaseWakesAWaiter) {
  auto e = std::make_unique<CommEvent>();
  ASSERT_TRUE(e->Create(false));
  // The waiter sleeps in poll() on the event's descriptor, as the drivers'
  // threads do; its own copy of the descriptor outlives the release.
  const int watched = DuplicateDescriptor(static_cast<int>(e->Platform()->Waitable().Native()));
  ASSERT_GE(watched, 0);
  std::atomic<bool> woke{false};
  std::thread waiter([&] { woke = WaitDescriptorReadable(watched, kHangMs); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto start = Clock::now();
  e.reset();
  waiter.join();
  EXPECT_TRUE(woke.load());
  EXPECT_LT(MsSince(start), kHangMs / 2);  // woken by the release, not at the wait's end
  CloseDescriptor(watched);
}

TEST(CommLock, OneHolderAtATime) {
  CommLock lock;
  lock.Init();
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      CommLockHold hold(lock);
      ++counter;
    }
  };
  std::thread a(work);
  std::thread b(work);
  a.join();
  b.join();
  EXPECT_EQ(counter, 40000);
  lock.Delete();
  lock.Delete();  // a second Delete finds nothing
}

std::atomic<int> g_ran{0};
void Body(void* arg) {
  g_ran = 1;
  auto* out = static_cast<std::atomic<void*>*>(arg);
  *out = arg;
}

TEST(CommThread, RunsTheEntryWithItsArgument) {
  std::atomic<void*> seen{nullptr};
  g_ran = 0;
  CommThread t;
  ASSERT_TRUE(t.Start(CommThread::kStackBytes, Body, &seen, 0));
  EXPECT_TRUE(t.Running());
  t.Join();
  EXPECT_EQ(g_ran.load(), 1);
  EXPECT_EQ(seen.load(), &seen);
  EXPECT_FALSE(t.Running());
}

TEST(CommThread, StackIsTheAskedSizeOrTheSmallestThePlatformTakes) {
  const std::size_t size = platform::ThreadStackBytes(CommThread::kStackBytes);
  EXPECT_GE(size, static_cast<std::size_t>(CommThread::kStackBytes));
#ifndef DOOR_SANITIZED
  EXPECT_LE(size, 256u * 1024u);
#endif
}

TEST(CommThread, WithoutAnEntryNothingStarts) {
  CommThread t;
  EXPECT_FALSE(t.Start(CommThread::kStackBytes, nullptr, nullptr, 0));
  EXPECT_FALSE(t.Running());
}

}  // namespace
