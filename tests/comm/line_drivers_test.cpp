// What every line driver does alike, tried on each: the serial line on a
// port double, the telnet line and (on POSIX) the standard-I/O line on a
// loopback TCP connection.  Each rig plays the caller's side of its line;
// what only one driver does is tried in that driver's own tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "comm/serial_comm.h"
#include "comm/stdio_comm.h"
#include "comm/telnet_comm.h"
#include "comm/telnet_filter.h"
#include "platform/handle.h"
#include "platform/wait.h"
#include "support/board_door.h"
#include "support/fake_serial_port.h"
#include "support/waiting.h"

namespace {

constexpr std::uint8_t kIac = 255;

// Far sooner than the threads' idle wait ends: what happens within this
// bound was noticed by the wait itself.
constexpr int kPromptMs = 10000;
static_assert(kPromptMs < QueuedComm::kWakeMs / 2);

// Every byte value, then a pattern in which every seventh byte is 255.
std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    s[i] = i < 256      ? static_cast<char>(i)
           : i % 7 == 3 ? static_cast<char>(kIac)
                        : static_cast<char>((i * 31 + i / 251) % 256);
  }
  return s;
}

// `bytes` with every 255 doubled, as telnet sends them.
std::string EscapeTelnet(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    out.push_back(c);
    if (static_cast<std::uint8_t>(c) == kIac) out.push_back(c);
  }
  return out;
}

}  // namespace

// The rigs, by a name that the tests' names show.
namespace rig {

// The serial line on a port double; the test is the modem.
class Serial {
 public:
  // A modem's hang-up says nothing.
  static constexpr const char* kEndText = "";

  Serial() {
    auto port = std::make_unique<FakeSerialPort>();
    modem_ = port.get();
    line_ = std::make_unique<SerialComm>(std::move(port));
  }
  QueuedComm& Line() { return *line_; }
  void Open() { ASSERT_TRUE(line_->OpenPort(1, 38400, 8, 'N', 1)); }
  bool SendToDoor(const std::string& bytes) {
    modem_->PushInput(bytes);
    return true;
  }
  // What the door sends from here on, as many bytes as `want` has.
  std::string ReadFromDoor(const std::string& want) {
    modem_->WaitWritten(read_ + want.size(), kHangMs);
    const std::string got = modem_->Written().substr(read_, want.size());
    read_ += got.size();
    return got;
  }
  void Leave() {
    modem_->SetCarrier(false);
    modem_->HangUp();
  }

 private:
  FakeSerialPort* modem_ = nullptr;
  std::unique_ptr<SerialComm> line_;
  std::size_t read_ = 0;
};

// The telnet line on a loopback connection; the test is the caller's
// client, which asks for nothing, so that what comes is the announcement
// and then the door's bytes with every 255 doubled.
class Telnet {
 public:
  // The caller closed the connection after reading everything.
  static constexpr const char* kEndText = "Error in communications(1), #";

  ~Telnet() { line_.StopThreads(); }
  QueuedComm& Line() { return line_; }
  void Open() {
    ConnectOnLoopback(caller_, board_);
    ASSERT_TRUE(board_.Handle().Valid());
    line_.OpenHandle(platform::AsLine(board_.Handle()));
    std::string announcement;
    telnet::ReceiveFilter().Announce(announcement);
    ASSERT_EQ(caller_.ReadUntil(announcement), announcement);
  }
  bool SendToDoor(const std::string& bytes) { return caller_.Send(EscapeTelnet(bytes)); }
  // What the door sends from here on, as many bytes as `want` has once
  // their 255s are doubled (nothing else comes: the caller asks nothing).
  std::string ReadFromDoor(const std::string& want) {
    return UnescapeTelnet(caller_.Read(EscapeTelnet(want).size()));
  }
  void Leave() { caller_.Close(); }

 private:
  static std::string UnescapeTelnet(const std::string& wire) {
    std::string out;
    for (std::size_t at = 0; at < wire.size(); ++at) {
      out.push_back(wire[at]);
      if (static_cast<std::uint8_t>(wire[at]) == kIac) ++at;
    }
    return out;
  }

  SocketEnd caller_;
  SocketEnd board_;  // the door's end, which the line is given
  TelnetComm line_;
};

#ifndef _WIN32
// The standard-I/O line with a TCP connection as its standard input and
// output, as a POSIX board can hand one over; the test is the board.
// (Windows boards give a door pipes: tests/win32/stdio_test.cpp.)
class Stdio {
 public:
  // The board closed the connection.
  static constexpr const char* kEndText = "Error in communications(1), #";

  ~Stdio() {
    if (line_ != nullptr) line_->StopThreads();
  }
  QueuedComm& Line() { return *line_; }
  void Open() {
    ConnectOnLoopback(caller_, board_);
    ASSERT_TRUE(board_.Handle().Valid());
    const auto stream = platform::StreamHandle::FromNative(board_.Handle().Native());
    line_ = std::make_unique<StdioComm>(stream, stream);
    line_->OpenHandle(CommHandle());
  }
  bool SendToDoor(const std::string& bytes) { return caller_.Send(bytes); }
  std::string ReadFromDoor(const std::string& want) { return caller_.Read(want.size()); }
  void Leave() { caller_.Close(); }

 private:
  SocketEnd caller_;
  SocketEnd board_;  // the door's end: its standard input and output
  std::unique_ptr<StdioComm> line_;
};
#endif

}  // namespace rig

namespace {

template <typename Rig>
class LineDriver : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(rig_.Open()); }

  QueuedComm& Line() { return rig_.Line(); }
  std::int32_t Received() { return Line().GetBufferStatus().recvUsed; }
  // Takes `n` received bytes, as the door does, waiting at most `ms`.
  std::string Take(std::size_t n, int ms = kHangMs) {
    std::string got;
    char block[8192];
    const auto start = Clock::now();
    while (got.size() < n && MsSince(start) < ms) {
      const std::int32_t want =
          std::min<std::int32_t>({static_cast<std::int32_t>(sizeof block), Received(),
                                  static_cast<std::int32_t>(n - got.size())});
      if (want <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      std::int32_t took = 0;
      Line().ReadBlock(block, want, took);
      got.append(block, static_cast<std::size_t>(took));
    }
    return got;
  }
  // Queues all of `data`, as the door's output does.
  void Queue(const std::string& data) {
    for (std::size_t at = 0; at < data.size() && Line().Carrier();) {
      std::int32_t sent = 0;
      const auto n = static_cast<std::int32_t>(std::min<std::size_t>(5000, data.size() - at));
      Line().SendBlock(data.data() + at, n, sent);
      at += static_cast<std::size_t>(sent);
    }
  }
  // Whether the main thread's wait (the door's, up to a minute when idle)
  // ends at once after `act`, woken by the line rather than at its end.
  template <typename Act>
  bool WakesTheDoor(Act act) {
    platform::ResetInputWake();
    act();
    const auto start = Clock::now();
    platform::WaitForInput(kHangMs);
    return MsSince(start) < kHangMs / 2;
  }
  bool CarrierBit() {
    std::uint8_t lineStatus = 0;
    std::uint8_t modemStatus = 0;
    Line().GetModemStatus(lineStatus, modemStatus);
    return (modemStatus & CommObject::kStatusCarrier) != 0;
  }

  Rig rig_;
};

#ifdef _WIN32
using Rigs = ::testing::Types<rig::Serial, rig::Telnet>;
#else
using Rigs = ::testing::Types<rig::Serial, rig::Telnet, rig::Stdio>;
#endif

TYPED_TEST_SUITE(LineDriver, Rigs);

// A mebibyte each way: the door's through its send queue, the caller's past
// a receive queue that fills up completely before the door takes anything
// (the reader then waits for room and loses nothing).
TYPED_TEST(LineDriver, AMebibyteEachWayArrivesIntactAndInOrder) {
  const std::string data = Pattern(1 << 20);
  std::string atCaller;
  std::thread caller([&] { atCaller = this->rig_.ReadFromDoor(data); });
  this->Queue(data);
  caller.join();
  ASSERT_EQ(atCaller.size(), data.size());
  EXPECT_TRUE(atCaller == data);

  std::thread sender([&] { EXPECT_TRUE(this->rig_.SendToDoor(data)); });
  EXPECT_TRUE(WaitUntil([&] { return this->Received() == QueuedComm::kBufferBytes; }, kHangMs));
  const std::string got = this->Take(data.size());
  sender.join();
  ASSERT_EQ(got.size(), data.size());
  EXPECT_TRUE(got == data);
  EXPECT_FALSE(this->Line().CharAvailable());
}

TYPED_TEST(LineDriver, ReadBlockWaitsForTheWholeCount) {
  std::thread caller([&] {
    this->rig_.SendToDoor("ab");
    // The rest only once the first two wait in the queue: the read must
    // wait across two arrivals.
    WaitUntil([&] { return this->Received() >= 2; }, kHangMs);
    this->rig_.SendToDoor("cde");
  });
  char out[5] = {};
  std::int32_t got = 0;
  this->Line().ReadBlock(out, 5, got);
  caller.join();
  ASSERT_EQ(got, 5);
  EXPECT_EQ(std::string(out, 5), "abcde");
}

TYPED_TEST(LineDriver, StopThreadsTwiceIsHarmlessAndTheThreadsStartAgain) {
  this->Line().StopThreads();
  this->Line().StopThreads();
  EXPECT_FALSE(this->Line().CharAvailable());
  EXPECT_FALSE(this->Line().SendChar('x'));
  EXPECT_TRUE(this->Line().Carrier());
  this->Line().ResumeCom(false);
  EXPECT_TRUE(this->Line().InitSucceeded());
  EXPECT_FALSE(this->Line().StartThreads());  // already running
  EXPECT_TRUE(this->Line().SendChar('y'));
  EXPECT_EQ(this->rig_.ReadFromDoor("y"), "y");  // and no 'x' before it
}

// A stop must never be swallowed by a thread that was just resetting its
// wake event: every stop of a busy line finds the threads finished well
// within the stop's wait.
TYPED_TEST(LineDriver, EveryStopOfABusyLineIsPrompt) {
  for (int round = 0; round < 100; ++round) {
    this->Line().SendChar('x');
    this->Line().GetBufferStatus();  // prods the threads
    const auto start = Clock::now();
    this->Line().StopThreads();
    // A swallowed stop leaves the stop waiting its whole bound.
    ASSERT_LT(MsSince(start), QueuedComm::kStopWaitMs) << "round " << round;
    ASSERT_TRUE(this->Line().StartThreads());
  }
  EXPECT_TRUE(this->Line().Carrier());
}

TYPED_TEST(LineDriver, PurgeEmptiesTheQueues) {
  ASSERT_TRUE(this->rig_.SendToDoor("junk"));
  ASSERT_TRUE(WaitUntil([&] { return this->Received() == 4; }, kHangMs));
  this->Line().PurgeInput();
  EXPECT_FALSE(this->Line().CharAvailable());
  this->Line().PurgeOutput();
  EXPECT_EQ(this->Line().GetBufferStatus().sendUsed, 0);
  ASSERT_TRUE(this->rig_.SendToDoor("k"));
  EXPECT_EQ(this->Take(1), "k");
}

TYPED_TEST(LineDriver, SendBlockExSendStringAndFlushOutput) {
  std::int32_t count = 0;
  this->Line().SendBlockEx("one", 3, count, 12345);
  EXPECT_EQ(count, 3);
  this->Line().SendString(std::string(300, 's'));  // a text holds at most 255
  this->Line().FlushOutput(nullptr);
  EXPECT_LE(this->Line().GetBufferStatus().sendUsed, 1);  // it returns with one byte left
  const std::string sent = "one" + std::string(255, 's');
  EXPECT_EQ(this->rig_.ReadFromDoor(sent), sent);
}

TYPED_TEST(LineDriver, DrainOutputWaitsUntilEverythingHasLeft) {
  const std::string data = Pattern(30000);
  std::int32_t sent = 0;
  this->Line().SendBlock(data.data(), static_cast<std::int32_t>(data.size()), sent);
  ASSERT_EQ(sent, 30000);
  std::string atCaller;
  std::thread caller([&] { atCaller = this->rig_.ReadFromDoor(data); });
  EXPECT_TRUE(this->Line().DrainOutput(kHangMs));
  EXPECT_EQ(this->Line().GetBufferStatus().sendUsed, 0);
  caller.join();
  EXPECT_TRUE(atCaller == data);
}

TYPED_TEST(LineDriver, ArrivingBytesWakeTheDoorsWait) {
  EXPECT_TRUE(this->WakesTheDoor([&] { this->rig_.SendToDoor("w"); }));
  EXPECT_EQ(this->Take(1), "w");
}

// The caller going ends the carrier at once (not at the end of the
// threads' idle wait) and wakes the door's wait for it; nothing more is
// read, and the carrier's bit of the modem status goes with it.
TYPED_TEST(LineDriver, CallerLeavingDropsTheCarrierAndWakesTheDoor) {
  EXPECT_TRUE(this->Line().Carrier());
  EXPECT_TRUE(this->CarrierBit());
  EXPECT_TRUE(this->WakesTheDoor([&] { this->rig_.Leave(); }));
  EXPECT_TRUE(WaitUntil([&] { return !this->Line().Carrier(); }, kPromptMs));
  EXPECT_FALSE(this->CarrierBit());
  EXPECT_EQ(this->Line().GetChar(), '\0');  // no byte, and no wait without a carrier
  this->Line().StopThreads();
  EXPECT_EQ(this->Line().ErrorText.rfind(TypeParam::kEndText, 0), 0u) << this->Line().ErrorText;
}

}  // namespace
