// The telnet line over a real loopback TCP connection: the test plays the
// caller on one end, the driver runs its threads on the other.
#include "comm/telnet_comm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "comm/dispatch.h"
#include "platform/wait.h"
#include "support/bytes.h"
#include "support/telnet_peer.h"
#include "support/thread_activity.h"
#include "support/waiting.h"

namespace {

const std::string kAnnouncement = B({255, 251, 1, 255, 251, 0, 255, 251, 3});

// Far sooner than the threads' idle wait ends: what happens within this
// bound was noticed by the wait itself.
constexpr int kPromptMs = 10000;
static_assert(kPromptMs < TelnetComm::kWakeMs / 2);

std::string Escape(const std::string& data) {
  std::string out;
  for (char c : data) {
    out.push_back(c);
    if (static_cast<unsigned char>(c) == 255) out.push_back(c);
  }
  return out;
}

// A test pattern in which every seventh byte is 255.
std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    s[i] = i % 7 == 3 ? static_cast<char>(255) : static_cast<char>((i * 31 + i / 251) % 256);
  }
  return s;
}

// The telnet line with a look at whether the door waits for room.
class WatchedTelnetComm : public TelnetComm {
 public:
  bool DoorWaitsForRoom() const { return SenderWaitingFor.load() > 0; }
};

class TelnetLine : public ::testing::Test {
 protected:
  void Open(int bufferBytes = 0) {
    auto [door, caller] = MakeLoopbackPair(bufferBytes);
    doorFd_ = door;
    peer_ = std::make_unique<TelnetPeer>(caller);
    OpenOn(doorFd_);
  }
  void OpenOn(int handle) {
    CommInstallForTest(&comm_, kTelnetLine);
    comm_.SetThreadProcs(ReaderThreadEntry, WriterThreadEntry);
    lineThreads_ =
        ThreadsStartedBy([&] { comm_.OpenHandle(platform::LineHandleFromNumber(handle)); });
  }
  // The announcement, then whatever else `ms` brings.
  std::string ReadAfterAnnouncement(std::size_t bytes, int ms = kHangMs) {
    std::string wire;
    const auto start = Clock::now();
    while (wire.size() < kAnnouncement.size() + bytes && MsSince(start) < ms) {
      wire += peer_->ReadFor(20);
    }
    EXPECT_EQ(wire.substr(0, kAnnouncement.size()), kAnnouncement);
    return wire.size() > kAnnouncement.size() ? wire.substr(kAnnouncement.size()) : "";
  }
  std::string Receive(std::int32_t count, int ms = kHangMs) {
    WaitUntil([&] { return Available() >= count; }, ms);
    std::string out(static_cast<std::size_t>(count), '\0');
    std::int32_t got = 0;
    if (Available() >= count) comm_.ReadBlock(out.data(), count, got);
    out.resize(static_cast<std::size_t>(got));
    return out;
  }
  // Bytes the caller sent that the reader has not taken off the socket
  // (counting those still on their way).
  int UnreadAtDoor() const {
    return UnsentBytes(peer_->Fd()) == 0 ? UnreadBytes(doorFd_) : UnsentBytes(peer_->Fd());
  }
  std::int32_t Available() {
    std::int32_t rf = 0, sf = 0, ru = 0, su = 0;
    comm_.GetBufferStatus(rf, sf, ru, su);
    return ru;
  }
  void TearDown() override {
    comm_.StopThreads();
    CommInstallForTest(nullptr, kLocalLine);
    CloseDescriptor(doorFd_);
  }

  WatchedTelnetComm comm_;
  std::vector<int> lineThreads_;  // the reader and the writer
  int doorFd_ = -1;
  std::unique_ptr<TelnetPeer> peer_;
};

TEST_F(TelnetLine, AnnouncesEchoBinaryAndSuppressGoAheadBeforeAnythingElse) {
  Open();
  EXPECT_TRUE(comm_.InitSucceeded());
  EXPECT_TRUE(comm_.SendChar('A'));
  EXPECT_EQ(ReadAfterAnnouncement(1), "A");
}

TEST_F(TelnetLine, AnswersDoAndDontWithoutDeliveringAnything) {
  Open();
  ReadAfterAnnouncement(0);
  struct Case {
    std::string request;
    std::string answer;
  };
  // Each request answered: the acknowledgement of an offer gets nothing
  // (the next answer shows that it was read).
  const Case cases[] = {
      {B({255, 253, 1, 255, 254, 1}), B({255, 252, 1})},    {B({255, 253, 1}), B({255, 251, 1})},
      {B({255, 254, 0, 255, 253, 0}), B({255, 251, 0})},    {B({255, 253, 31}), B({255, 252, 31})},
      {B({255, 254, 31, 255, 253, 24}), B({255, 252, 24})},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(peer_->Send(c.request));
    EXPECT_EQ(peer_->ReadUntil(c.answer, kHangMs), c.answer);
  }
  ASSERT_TRUE(peer_->Send("Z"));
  EXPECT_EQ(Receive(1), "Z");
  EXPECT_FALSE(comm_.CharAvailable());
}

TEST_F(TelnetLine, RequestSplitAcrossTwoReceivesIsStillAnswered) {
  Open();
  ReadAfterAnnouncement(0);
  // Each piece waits until the reader has taken the one before off the
  // socket, so every piece is a receive of its own.
  auto sendAlone = [&](const std::string& piece) {
    ASSERT_TRUE(WaitUntil([&] { return UnreadAtDoor() == 0; }, kHangMs));
    ASSERT_TRUE(peer_->Send(piece));
  };
  sendAlone(B({'a', 255}));
  EXPECT_EQ(Receive(1), "a");
  sendAlone(B({253}));
  sendAlone(B({24, 'b', 255}));
  sendAlone(B({255, 'c'}));
  EXPECT_EQ(peer_->ReadUntil(B({255, 252, 24}), kHangMs), B({255, 252, 24}));
  EXPECT_EQ(Receive(3), B({'b', 255, 'c'}));
}

TEST_F(TelnetLine, Byte255FromTheDoorGoesOutDoubled) {
  Open();
  comm_.SendChar('A');
  comm_.SendChar(static_cast<char>(255));
  comm_.SendChar('B');
  EXPECT_EQ(ReadAfterAnnouncement(4), B({65, 255, 255, 66}));
}

TEST_F(TelnetLine, Doubled255FromTheCallerArrivesAsOneByte) {
  Open();
  ASSERT_TRUE(peer_->Send(B({255, 255, 'x'})));
  EXPECT_EQ(Receive(2), B({255, 'x'}));
  EXPECT_FALSE(comm_.CharAvailable());
}

// Whether the main thread's wait (the door's, up to a minute when idle)
// ends at once after `act`, woken by the line rather than at its end.
template <typename Act>
bool WakesTheMainThread(Act act) {
  platform::ResetInputWake();
  act();
  const auto start = Clock::now();
  platform::WaitForInput(kHangMs);
  return MsSince(start) < kHangMs / 2;
}

TEST_F(TelnetLine, PeerCloseDropsTheCarrierPromptly) {
  Open();
  EXPECT_TRUE(comm_.Carrier());
  ReadAfterAnnouncement(0);  // an orderly close: nothing left unread
  EXPECT_TRUE(WakesTheMainThread([&] { peer_->Close(); }));
  // Noticed by the reader's wait on the socket, not at the end of its idle wait.
  EXPECT_TRUE(WaitUntil([&] { return !comm_.Carrier(); }, kPromptMs));
  EXPECT_EQ(comm_.GetChar(), '\0');
  comm_.StopThreads();
  EXPECT_EQ(comm_.ErrorText.rfind("Error in communications(1), #", 0), 0u) << comm_.ErrorText;
}

TEST_F(TelnetLine, ResetConnectionIsAReceiveFailure) {
  Open();
  // The announcement is still unread: the close resets.
  EXPECT_TRUE(WakesTheMainThread([&] { peer_->Close(); }));
  EXPECT_TRUE(WaitUntil([&] { return !comm_.Carrier(); }, kPromptMs));
  comm_.StopThreads();
  EXPECT_EQ(comm_.ErrorText.rfind("Error in communications(2), #", 0), 0u) << comm_.ErrorText;
}

TEST_F(TelnetLine, MebibyteFromTheDoorArrivesIntact) {
  Open();
  const std::string data = Pattern(1 << 20);
  const std::string expected = kAnnouncement + Escape(data);
  std::thread door([&] {
    for (std::size_t at = 0; at < data.size();) {
      std::int32_t sent = 0;
      const auto n = static_cast<std::int32_t>(std::min<std::size_t>(5000, data.size() - at));
      comm_.SendBlock(data.data() + at, n, sent);
      if (!comm_.Carrier()) break;
      at += static_cast<std::size_t>(sent);
    }
  });
  std::string wire;
  const auto start = Clock::now();
  while (wire.size() < expected.size() && MsSince(start) < 30000) wire += peer_->ReadFor(20);
  door.join();
  ASSERT_EQ(wire.size(), expected.size());
  EXPECT_TRUE(wire == expected);
  EXPECT_TRUE(UnescapeTelnet(wire) == data);
}

TEST_F(TelnetLine, MebibyteFromTheCallerArrivesIntact) {
  Open();
  const std::string data = Pattern(1 << 20);
  std::thread caller([&] { peer_->Send(Escape(data), 30000); });
  std::string got;
  const auto start = Clock::now();
  char block[4096];
  while (got.size() < data.size() && MsSince(start) < 30000) {
    if (!comm_.CharAvailable()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    std::int32_t n = 0;
    const auto want = static_cast<std::int32_t>(std::min<std::size_t>(
        {sizeof block, data.size() - got.size(), static_cast<std::size_t>(Available())}));
    comm_.ReadBlock(block, want, n);
    got.append(block, static_cast<std::size_t>(n));
  }
  caller.join();
  ASSERT_EQ(got.size(), data.size());
  EXPECT_TRUE(got == data);
}

TEST_F(TelnetLine, StopThreadsTwiceIsHarmlessAndTheThreadsCanStartAgain) {
  Open();
  comm_.StopThreads();
  comm_.StopThreads();
  EXPECT_FALSE(comm_.CharAvailable());
  EXPECT_FALSE(comm_.SendChar('x'));
  EXPECT_TRUE(comm_.Carrier());
  comm_.ResumeCom(false);
  EXPECT_TRUE(comm_.SendChar('y'));
  EXPECT_EQ(ReadAfterAnnouncement(1), "y");
  EXPECT_FALSE(comm_.StartThreads());  // already running
}

// A stop must never be swallowed by a thread that was just resetting its
// wake event: every stop of a busy line ends well within the stop's wait.
TEST_F(TelnetLine, StopThreadsOfABusyLineIsPrompt) {
  Open();
  for (int round = 0; round < 40; ++round) {
    comm_.SendChar('x');
    std::int32_t rf = 0, sf = 0, ru = 0, su = 0;
    comm_.GetBufferStatus(rf, sf, ru, su);  // pokes both threads
    const auto start = Clock::now();
    comm_.PauseCom(false);
    // A swallowed stop leaves the stop waiting its whole bound.
    EXPECT_LT(MsSince(start), ReaderWriterComm::kStopWaitMs) << "round " << round;
    comm_.ResumeCom(false);
    ASSERT_TRUE(comm_.InitSucceeded());
  }
  EXPECT_TRUE(comm_.Carrier());
}

TEST_F(TelnetLine, HandleOfMinusOneHasNoCarrier) {
  OpenOn(-1);
  EXPECT_TRUE(WaitUntil([&] { return !comm_.Carrier(); }, kPromptMs));
  EXPECT_FALSE(comm_.CharAvailable());
  comm_.SendChar('x');  // must not crash or hang
  comm_.StopThreads();
  EXPECT_EQ(comm_.ErrorText.rfind("Error in communications(2), #", 0), 0u) << comm_.ErrorText;
}

TEST_F(TelnetLine, PipeIsNoSocketAndHasNoCarrier) {
  auto [readEnd, writeEnd] = MakePipe();
  OpenOn(readEnd);
  EXPECT_TRUE(WaitUntil([&] { return !comm_.Carrier(); }, kPromptMs));
  comm_.StopThreads();
  CloseDescriptor(readEnd);
  CloseDescriptor(writeEnd);
}

TEST_F(TelnetLine, RegularFileIsNoSocketAndIsLeftUntouched) {
  const int fd = MakeScratchFile("door32 data");
  OpenOn(fd);
  EXPECT_TRUE(WaitUntil([&] { return !comm_.Carrier(); }, kPromptMs));
  comm_.SendChar('x');
  comm_.StopThreads();
  EXPECT_EQ(ReadDescriptorFile(fd), "door32 data");
  CloseDescriptor(fd);
}

TEST_F(TelnetLine, CallerThatStopsReadingBlocksSendBlockUntilTheCarrierDrops) {
  Open(4096);
  std::atomic<long> queued{0};
  std::atomic<bool> finished{false};
  std::thread door([&] {
    const std::string chunk(8192, 'x');
    while (comm_.Carrier()) {
      std::int32_t sent = 0;
      comm_.SendBlock(chunk.data(), static_cast<std::int32_t>(chunk.size()), sent);
      queued += sent;
    }
    finished = true;
  });
  // The queue fills: the door's next block has no room and waits.
  ASSERT_TRUE(WaitUntil([&] { return comm_.DoorWaitsForRoom(); }, kHangMs));
  EXPECT_FALSE(finished.load());
  EXPECT_GT(queued.load(), 0);
  EXPECT_TRUE(comm_.Carrier());
  const auto dropped = Clock::now();
  peer_->Close();  // with unread data: the connection is reset
  door.join();
  EXPECT_TRUE(finished.load());
  EXPECT_LT(MsSince(dropped), kPromptMs);
  EXPECT_FALSE(comm_.Carrier());
}

TEST_F(TelnetLine, SendBlockLargerThanTheQueueWaitsForTheCarrierThenQueuesWhatFits) {
  Open();
  peer_->Close();
  const std::string big(TelnetComm::kSendBufferBytes + 8000, 'q');
  std::int32_t sent = -1;
  comm_.SendBlock(big.data(), static_cast<std::int32_t>(big.size()), sent);
  EXPECT_FALSE(comm_.Carrier());
  EXPECT_LE(sent, TelnetComm::kSendBufferBytes);
  EXPECT_GE(sent, 0);
}

TEST_F(TelnetLine, ReadBlockWaitsForTheWholeCount) {
  Open();
  std::thread caller([&] {
    peer_->Send("ab");
    // The rest only once the first two wait in the queue: the read must
    // wait across two arrivals.
    WaitUntil([&] { return Available() >= 2; }, kHangMs);
    peer_->Send("cde");
  });
  char out[5] = {};
  std::int32_t got = 0;
  comm_.ReadBlock(out, 5, got);
  caller.join();
  ASSERT_EQ(got, 5);
  EXPECT_EQ(std::string(out, 5), "abcde");
}

TEST_F(TelnetLine, DtrTrueDoesNothingAndDtrFalseClosesTheLine) {
  Open();
  comm_.SetDtr(true);
  EXPECT_TRUE(comm_.Carrier());
  comm_.SetDtr(false);
  EXPECT_FALSE(comm_.Carrier());
  EXPECT_EQ(comm_.GetHandle(), CommHandle());
  EXPECT_TRUE(peer_->WaitClosed(kHangMs));
  comm_.Close();  // nothing more to do
  doorFd_ = -1;   // closed by the line
  std::uint8_t line = 9, modem = 0;
  comm_.GetModemStatus(line, modem);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(modem, 8);
}

TEST_F(TelnetLine, FixedAnswersOfATelnetLine) {
  Open();
  EXPECT_EQ(comm_.GetBaudRate(), 115200);
  EXPECT_TRUE(comm_.OpenPort(2, 2400, 7, 'E', 2));
  comm_.SetLine(300, 'O', 7, 2);
  comm_.SetFlowControl(true, true, true);
  EXPECT_EQ(comm_.QueryText(), "");
  std::uint8_t line = 9, modem = 0;
  comm_.GetModemStatus(line, modem);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(modem, 136);
  EXPECT_TRUE(comm_.SendChar('k'));
  EXPECT_EQ(ReadAfterAnnouncement(1), "k");
}

TEST_F(TelnetLine, SendBlockExSendStringAndFlushOutput) {
  Open();
  std::int32_t sent = 0;
  comm_.SendBlockEx("one", 3, sent, 12345);
  EXPECT_EQ(sent, 3);
  comm_.SendString(std::string(300, 's'));  // a text holds at most 255
  comm_.FlushOutput(nullptr);
  EXPECT_EQ(ReadAfterAnnouncement(3 + 255), "one" + std::string(255, 's'));
  std::int32_t rf = 0, sf = 0, ru = 0, su = 0;
  comm_.GetBufferStatus(rf, sf, ru, su);
  EXPECT_LE(su, 1);
}

TEST_F(TelnetLine, DrainOutputWaitsUntilEverythingIsSent) {
  Open(8192);
  const std::string data = Pattern(30000);
  std::int32_t sent = 0;
  comm_.SendBlock(data.data(), static_cast<std::int32_t>(data.size()), sent);
  ASSERT_EQ(sent, 30000);
  std::string wire;
  const std::string expected = kAnnouncement + Escape(data);
  std::thread caller([&] {
    const auto start = Clock::now();
    while (wire.size() < expected.size() && MsSince(start) < kHangMs) wire += peer_->ReadFor(20);
  });
  // Far more than the socket buffers hold: the drain waits for the caller.
  EXPECT_TRUE(comm_.DrainOutput(kHangMs));
  std::int32_t rf = 0, sf = 0, ru = 0, su = 0;
  comm_.GetBufferStatus(rf, sf, ru, su);
  EXPECT_EQ(su, 0);
  caller.join();
  EXPECT_TRUE(wire == expected);
}

TEST_F(TelnetLine, DrainOutputGivesUpAtItsTimeOut) {
  Open(4096);
  // A caller who reads nothing.  Each block goes in only when the queue
  // has room for all of it, so no put ever waits for a caller who never
  // comes; the queue and the writer's block then hold far more than the
  // small socket buffers take.
  const std::string chunk(32768, 'd');
  std::int32_t queued = 0;
  for (int i = 0; i < 4 && comm_.CanSend(static_cast<std::int32_t>(chunk.size())); ++i) {
    std::int32_t sent = 0;
    comm_.SendBlock(chunk.data(), static_cast<std::int32_t>(chunk.size()), sent);
    queued += sent;
  }
  ASSERT_EQ(queued % 32768, 0);
  ASSERT_GT(queued, 0);
  const auto start = Clock::now();
  EXPECT_FALSE(comm_.DrainOutput(200));
  const long long took = MsSince(start);
  EXPECT_GE(took, 190);
  EXPECT_LT(took, kHangMs);
}

TEST_F(TelnetLine, PurgeEmptiesTheQueues) {
  Open();
  ASSERT_TRUE(peer_->Send("junk"));
  ASSERT_TRUE(WaitUntil([&] { return Available() == 4; }, kHangMs));
  comm_.PurgeInput();
  EXPECT_FALSE(comm_.CharAvailable());
  comm_.PurgeOutput();
  ASSERT_TRUE(peer_->Send("k"));
  EXPECT_EQ(Receive(1), "k");
}

// Both threads sleep until there is something to do: once they have
// settled into their waits (after the start, after the close), over a
// period the test measures they wake no more than a few times, and a look
// at them rarely finds one running.
TEST_F(TelnetLine, IdleLineAndClosedLineLeaveTheThreadsAsleep) {
  Open();
  ASSERT_EQ(lineThreads_.size(), 2u);
  ASSERT_TRUE(WaitUntilAsleep(0, lineThreads_, kHangMs));
  const ThreadActivity idle = WatchThreads(0, lineThreads_, 400);
  peer_->Close();
  ASSERT_TRUE(WaitUntil([&] { return !comm_.Carrier(); }, kPromptMs));
  ASSERT_TRUE(WaitUntilAsleep(0, lineThreads_, kHangMs));
  const ThreadActivity closed = WatchThreads(0, lineThreads_, 400);
  EXPECT_TRUE(Blocks(idle, 5)) << Describe(idle);
  EXPECT_TRUE(Blocks(closed, 5)) << Describe(closed);
}

TEST_F(TelnetLine, FullReceiveQueueWaitsForTheDoorAndLosesNothing) {
  Open();
  const std::string data = Pattern(100000);
  std::thread caller([&] { peer_->Send(Escape(data), 30000); });
  // Let the receive queue fill up completely before taking anything.
  ASSERT_TRUE(WaitUntil([&] { return Available() == TelnetComm::kBufferBytes; }, kHangMs));
  // A full queue does not make the reader spin: it waits for the door.
  ASSERT_TRUE(WaitUntilAsleep(0, lineThreads_, kHangMs));
  const ThreadActivity waiting = WatchThreads(0, lineThreads_, 300);
  EXPECT_TRUE(Blocks(waiting, 5)) << Describe(waiting);
  std::string got;
  std::string block(8192, '\0');
  const auto start = Clock::now();
  while (got.size() < data.size() && MsSince(start) < kHangMs) {
    const std::int32_t want = std::min<std::int32_t>(
        8192,
        std::min<std::int32_t>(Available(), static_cast<std::int32_t>(data.size() - got.size())));
    if (want <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    std::int32_t n = 0;
    comm_.ReadBlock(block.data(), want, n);
    got.append(block.data(), static_cast<std::size_t>(n));
  }
  caller.join();
  EXPECT_TRUE(got == data);
}

}  // namespace
