#include "comm/byte_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Bytes(int n, char first = 'a') {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(first + i % 26));
  return s;
}

std::string Take(ByteQueue& q, int count, bool remove = true) {
  std::string out(static_cast<std::size_t>(count > 0 ? count : 0), '\0');
  std::int32_t n = q.Get(out.data(), count, remove);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

TEST(ByteQueue, NewQueueIsEmptyWithAllRoomFree) {
  ByteQueue q(32768);
  EXPECT_EQ(q.Used(), 0);
  EXPECT_EQ(q.Free(), 32768);
  EXPECT_EQ(Take(q, 10), "");
}

TEST(ByteQueue, PutStopsAtCapacityAndAFullQueueTakesNothing) {
  ByteQueue q(32768);
  const std::string big = Bytes(40000);
  EXPECT_EQ(q.Put(big.data(), 40000), 32768);
  EXPECT_EQ(q.Used(), 32768);
  EXPECT_EQ(q.Free(), 0);
  EXPECT_EQ(q.Put("x", 1), 0);
  EXPECT_EQ(Take(q, 40000), big.substr(0, 32768));
}

std::string Text(const ByteQueue::Run& run) {
  return std::string(reinterpret_cast<const char*>(run.bytes), static_cast<std::size_t>(run.count));
}

TEST(ByteQueue, PartialGetsComeOutInOrder) {
  ByteQueue q(64);
  q.Put("0123456789", 10);
  EXPECT_EQ(Take(q, 4), "0123");
  EXPECT_EQ(q.Used(), 6);
  EXPECT_EQ(Take(q, 100), "456789");
  EXPECT_EQ(q.Used(), 0);
}

TEST(ByteQueue, BytesThatGoRoundTheEndOfTheBlockComeOutInOrder) {
  ByteQueue q(16);
  q.Put("ABCDEFGHIJKL", 12);
  EXPECT_EQ(Take(q, 10), "ABCDEFGHIJ");
  EXPECT_EQ(q.Free(), 14);  // free room does not depend on where the bytes sit
  EXPECT_EQ(q.Put("mnopqrst", 8), 8);
  const ByteQueue::Runs runs = q.Front();
  EXPECT_EQ(Text(runs.first), "KLmnop");  // to the end of the block
  EXPECT_EQ(Text(runs.second), "qrst");   // from its start
  EXPECT_EQ(Take(q, 100), "KLmnopqrst");
}

TEST(ByteQueue, FrontStaysUntilRemoved) {
  ByteQueue q(16);
  q.Put("ABCDEF", 6);
  EXPECT_EQ(Text(q.Front().first), "ABCDEF");
  EXPECT_EQ(q.Front().second.count, 0);
  q.Remove(4);
  EXPECT_EQ(Text(q.Front().first), "EF");
  q.Remove(-3);
  q.Remove(100);  // no more than is stored
  EXPECT_EQ(q.Used(), 0);
  EXPECT_EQ(q.Put("gh", 2), 2);
  EXPECT_EQ(Take(q, 100), "gh");
}

TEST(ByteQueue, PeekReturnsTheSameBytesTwice) {
  ByteQueue q(32);
  q.Put("hello", 5);
  EXPECT_EQ(Take(q, 3, false), "hel");
  EXPECT_EQ(Take(q, 5, false), "hello");
  EXPECT_EQ(q.Used(), 5);
}

TEST(ByteQueue, ClearForgetsStoredBytesAndStartsAtTheFrontOfTheBlock) {
  ByteQueue q(16);
  q.Put("old bytes, a dozen", 12);
  Take(q, 10);
  q.Clear();
  EXPECT_EQ(q.Used(), 0);
  EXPECT_EQ(q.Free(), 16);
  // Without the clear these would go round the end of the block.
  q.Put("new bytes!", 10);
  EXPECT_EQ(Text(q.Front().first), "new bytes!");
  EXPECT_EQ(Take(q, 100), "new bytes!");
}

TEST(ByteQueue, NegativeAndZeroCountsMoveNothing) {
  ByteQueue q(32);
  EXPECT_EQ(q.Put("abc", -1), 0);
  EXPECT_EQ(q.Put("abc", 0), 0);
  q.Put("abc", 3);
  char out[4] = {'z', 'z', 'z', 'z'};
  EXPECT_EQ(q.Get(out, -5, true), 0);
  EXPECT_EQ(out[0], 'z');
  EXPECT_EQ(q.Used(), 3);
}

TEST(ByteQueue, HugeCountAfterTheStartMovedStoresWhatFits) {
  ByteQueue q(16);
  q.Put("ABCDEFGH", 8);
  Take(q, 6);
  const std::string big = Bytes(64);
  // A count near the largest 32-bit value must not overflow the room check.
  EXPECT_EQ(q.Put(big.data(), 14), 14);
  EXPECT_EQ(q.Put(big.data(), 2147483647), 0);
  EXPECT_EQ(Take(q, 100), "GH" + big.substr(0, 14));
}

TEST(ByteQueue, ScratchBlockHasTheCapacityAndIsLeftAlone) {
  ByteQueue q(8);
  std::uint8_t* scratch = q.Scratch();
  for (int i = 0; i < 8; ++i) scratch[i] = static_cast<std::uint8_t>('0' + i);
  scratch[0] = 'S';
  q.Put("12345678", 8);
  Take(q, 8);
  EXPECT_EQ(scratch[0], 'S');
}

TEST(ByteQueue, LongMixedRunMatchesASimpleModel) {
  ByteQueue q(100);
  std::string model;
  unsigned seed = 7;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % 61);
  };
  char counter = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string in;
    for (int n = next(); n > 0; --n) in.push_back(counter++);
    const std::int32_t stored = q.Put(in.data(), static_cast<std::int32_t>(in.size()));
    ASSERT_EQ(stored, std::min<std::int32_t>(static_cast<std::int32_t>(in.size()),
                                             100 - static_cast<std::int32_t>(model.size())));
    model += in.substr(0, static_cast<std::size_t>(stored));
    counter = static_cast<char>(counter -
                                static_cast<char>(in.size() - static_cast<std::size_t>(stored)));
    const int want = next();
    const std::string got = Take(q, want);
    ASSERT_EQ(got, model.substr(0, got.size()));
    ASSERT_EQ(got.size(), std::min<std::size_t>(static_cast<std::size_t>(want), model.size()));
    model.erase(0, got.size());
    ASSERT_EQ(q.Used(), static_cast<std::int32_t>(model.size()));
  }
}

// One thread puts, another takes, neither with a lock: every byte arrives
// once and in order, whatever the sizes.  (The sanitizer build for threads
// runs this too.)
TEST(ByteQueue, OneProducerAndOneConsumerNeedNoLock) {
  ByteQueue q(1000);
  constexpr std::size_t kTotal = 300000;
  std::thread producer([&q] {
    std::vector<std::uint8_t> block(300);
    std::size_t sent = 0;
    unsigned seed = 3;
    while (sent < kTotal) {
      seed = seed * 1103515245u + 12345u;
      const std::size_t n = std::min<std::size_t>(1 + (seed >> 16) % 300, kTotal - sent);
      for (std::size_t i = 0; i < n; ++i) block[i] = static_cast<std::uint8_t>((sent + i) % 251);
      std::size_t done = 0;
      while (done < n) {
        done += static_cast<std::size_t>(
            q.Put(block.data() + done, static_cast<std::int32_t>(n - done)));
        if (done < n) std::this_thread::yield();
      }
      sent += n;
    }
  });
  std::size_t received = 0;
  bool inOrder = true;
  std::vector<std::uint8_t> out(700);
  unsigned seed = 11;
  while (received < kTotal) {
    seed = seed * 1103515245u + 12345u;
    const std::int32_t want = static_cast<std::int32_t>(1 + (seed >> 16) % 700);
    const std::int32_t got = q.Get(out.data(), want, true);
    for (std::int32_t i = 0; i < got; ++i)
      inOrder = inOrder &&
                out[static_cast<std::size_t>(i)] == (received + static_cast<std::size_t>(i)) % 251;
    received += static_cast<std::size_t>(got);
    if (got == 0) std::this_thread::yield();
  }
  producer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(q.Used(), 0);
}

}  // namespace
