// The door's wait for room in a full send queue, with a line whose writer
// takes bytes only when the test hands it a count: the door goes on once
// the room it waits for is there (the text's own, or more where the driver
// asks for more), and the writer's note of room wakes it exactly then.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "comm/reader_writer_comm.h"
#include "support/waiting.h"

namespace {

constexpr std::int32_t kQueueBytes = 4096;

class HandFedLine : public ReaderWriterComm {
 public:
  explicit HandFedLine(std::int32_t roomWanted) : ReaderWriterComm(kQueueBytes) {
    SendRoomWanted = roomWanted;
  }
  ~HandFedLine() override { StopThreads(); }

  void OpenHandle(CommHandle) override { InitFailed = !StartThreads(); }
  bool Carrier() override { return true; }
  CommHandle GetHandle() override { return {}; }
  void Close() override { StopThreads(); }

  void Take(std::int32_t n) {
    toTake_ += n;
    Shared->SendWake.Set();
  }
  std::int32_t Taken() const { return taken_.load(); }
  // The room the door waits for, 0 while it does not wait.
  std::int32_t WaitingFor() const { return SenderWaitingFor.load(); }

 protected:
  // A reader with no line: it only waits.
  int WaitForLine(ThreadShared& s, bool) override { return WaitForRecvWake(s); }
  void ServeLine(ThreadShared&, int) override {}
  platform::IoResult ReadSome(std::uint8_t*, std::int32_t) override { return {}; }
  // Takes what the test hands it, as a writer's staging does, and notes the
  // room it made; it stages nothing, so nothing is written.
  std::int32_t TakeToSend(ThreadShared& s, std::uint8_t*) override {
    s.SendWake.Reset();
    const std::int32_t n = toTake_.exchange(0);
    if (n > 0) {
      {
        std::lock_guard<std::mutex> hold(s.SendLock);
        s.SendBuffer.Remove(n);
      }
      SendRoomMade(s);
      taken_ += n;
    }
    return 0;
  }
  platform::IoResult WriteSome(ThreadShared&, const std::uint8_t*, std::int32_t) override {
    return {};
  }

 private:
  std::atomic<std::int32_t> toTake_{0};
  std::atomic<std::int32_t> taken_{0};
};

struct Blocked {
  std::atomic<bool> done{false};
  std::int32_t sent = -1;
  std::thread door;
};

// Fills the line's queue, then starts a door that sends `count` more bytes
// and waits until it waits for room.
void FillAndBlock(HandFedLine& line, std::int32_t count, Blocked& blocked) {
  line.OpenHandle(CommHandle());
  ASSERT_FALSE(line.InitFailed);
  const std::string fill(kQueueBytes, 'f');
  std::int32_t sent = 0;
  line.SendBlock(fill.data(), kQueueBytes, sent);
  ASSERT_EQ(sent, kQueueBytes);
  blocked.door = std::thread([&line, count, &blocked] {
    const std::string text(static_cast<std::size_t>(count), 't');
    line.SendBlock(text.data(), count, blocked.sent);
    blocked.done = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return line.WaitingFor() != 0; }, kHangMs));
}

// The door, once room is made, puts its whole text and waits no more.
void ExpectTheDoorGoesOn(HandFedLine& line, Blocked& blocked, std::int32_t count) {
  EXPECT_TRUE(WaitUntil([&] { return blocked.done.load(); }, kHangMs));
  blocked.door.join();
  EXPECT_EQ(blocked.sent, count);
  EXPECT_EQ(line.WaitingFor(), 0);
}

TEST(QueuedCommRoom, TheDoorGoesOnOnceItsTextFits) {
  HandFedLine line(0);
  Blocked blocked;
  FillAndBlock(line, 100, blocked);
  EXPECT_EQ(line.WaitingFor(), 100);
  line.Take(100);
  ExpectTheDoorGoesOn(line, blocked, 100);
}

TEST(QueuedCommRoom, ADriverThatWantsMoreRoomLetsTheDoorGoOnOnlyOnceItIsThere) {
  HandFedLine line(2048);
  Blocked blocked;
  FillAndBlock(line, 100, blocked);
  EXPECT_EQ(line.WaitingFor(), 2048);
  // Room for the text, not yet for what the driver wants: the writer has
  // looked (Taken counts after its note of room) and kept the door's note,
  // and the door cannot go on while the room is short.
  line.Take(1000);
  ASSERT_TRUE(WaitUntil([&] { return line.Taken() == 1000; }, kHangMs));
  EXPECT_EQ(line.WaitingFor(), 2048);
  EXPECT_FALSE(blocked.done.load());
  line.Take(1048);
  ExpectTheDoorGoesOn(line, blocked, 100);
}

// Asking for more room than the queue holds never waits for more than the
// queue can have free.
TEST(QueuedCommRoom, TheRoomWantedIsAtMostTheQueue) {
  HandFedLine line(kQueueBytes * 4);
  Blocked blocked;
  FillAndBlock(line, 10, blocked);
  EXPECT_EQ(line.WaitingFor(), kQueueBytes);
  line.Take(kQueueBytes);
  ExpectTheDoorGoesOn(line, blocked, 10);
}

}  // namespace
