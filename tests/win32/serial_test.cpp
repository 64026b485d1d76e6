// Serial ports on Windows: two COM ports joined to each other (under Wine,
// a pair of pseudo-terminals linked as COM9 and COM10 in the prefix, never
// COM1-COM4), one the door's, the other the modem's.  The Windows
// counterpart of the POSIX serial tests on a pseudo-terminal.  Not looked
// at, since Wine cannot give them on a pseudo-terminal: the modem lines
// (DCD, DTR) and the port's exclusive open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "comm/serial_comm.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/serial.h"

namespace {

constexpr int kWaitMs = 30000;

class JoinedPorts : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* pair = std::getenv("DOOR_TEST_SERIAL_PAIR");
    if (pair == nullptr) GTEST_SKIP() << "no joined serial ports here (DOOR_TEST_SERIAL_PAIR)";
    const std::string numbers = pair;
    const auto comma = numbers.find(',');
    ASSERT_NE(comma, std::string::npos) << numbers;
    door_ = std::stoi(numbers.substr(0, comma));
    modem_ = std::stoi(numbers.substr(comma + 1));
    ASSERT_NO_FATAL_FAILURE(OpenForReads(*modemPort_, modem_));
    // The ports live across tests: what an earlier one left is thrown away.
    auto door = platform::MakeSerialPort();
    int error = 0;
    ASSERT_TRUE(door->Open(platform::SerialDevicePath(door_), &error)) << error;
    door->Purge(true, true);
    modemPort_->Purge(true, true);
  }

  // Port `number` opened for the tests' reads, which return at once.
  static void OpenForReads(platform::SerialPort& port, int number) {
    int error = 0;
    ASSERT_TRUE(port.Open(platform::SerialDevicePath(number), &error)) << error;
    ASSERT_TRUE(port.SetReadTimeouts(&error)) << error;
  }

  // Everything that arrives at `port` until it holds `want` bytes.
  static std::string Receive(platform::SerialPort& port, std::size_t want) {
    std::string got;
    const std::int64_t deadline = platform::MonotonicMs() + kWaitMs;
    while (got.size() < want && platform::MonotonicMs() < deadline) {
      if ((port.Wait(true, false, nullptr, nullptr, 1000) & platform::kPortReadable) == 0) continue;
      char block[256];
      const platform::IoResult r = port.ReadSome(block, sizeof block);
      if (r.Failed()) break;
      got.append(block, static_cast<std::size_t>(r.count));
    }
    return got;
  }

  static bool SendAll(platform::SerialPort& port, const std::string& bytes) {
    std::size_t done = 0;
    const std::int64_t deadline = platform::MonotonicMs() + kWaitMs;
    while (done < bytes.size() && platform::MonotonicMs() < deadline) {
      const platform::IoResult r =
          port.WriteSome(bytes.data() + done, static_cast<int>(bytes.size() - done));
      if (r.Failed()) return false;
      done += static_cast<std::size_t>(r.count);
      if (done < bytes.size()) port.Wait(false, true, nullptr, nullptr, 1000);
    }
    return done == bytes.size();
  }

  int door_ = 0;
  int modem_ = 0;
  std::unique_ptr<platform::SerialPort> modemPort_ = platform::MakeSerialPort();
};

TEST_F(JoinedPorts, ThePortOpensByNumberTakesItsLineAndMovesBytesBothWays) {
  auto port = platform::MakeSerialPort();
  ASSERT_NO_FATAL_FAILURE(OpenForReads(*port, door_));
  platform::SerialLine line;
  line.baud = 38400;
  line.dataBits = 8;
  line.parity = 'N';
  int error = 0;
  EXPECT_TRUE(port->Configure(line, &error)) << error;
  EXPECT_EQ(port->Speed(), 38400);

  // Nothing there: a read returns at once with nothing.
  char byte = 0;
  const platform::IoResult none = port->ReadSome(&byte, 1);
  EXPECT_EQ(none.count, 0);
  EXPECT_FALSE(none.Failed());
  EXPECT_EQ(port->Wait(true, false, nullptr, nullptr, 50) & platform::kPortReadable, 0);

  const std::string all = std::string("to the modem \xff\x00 and on", 24);
  ASSERT_TRUE(SendAll(*port, all));
  EXPECT_EQ(Receive(*modemPort_, all.size()), all);
  ASSERT_TRUE(SendAll(*modemPort_, "from the caller"));
  EXPECT_EQ(Receive(*port, 15), "from the caller");
  port->Close();
  EXPECT_FALSE(port->Handle().Valid());
}

TEST_F(JoinedPorts, AWaitForBytesEndsForTheDriversWakeEvents) {
  auto port = platform::MakeSerialPort();
  ASSERT_NO_FATAL_FAILURE(OpenForReads(*port, door_));
  platform::Event send;
  platform::Event receive;
  ASSERT_TRUE(send.Create(false));
  ASSERT_TRUE(receive.Create(false));
  EXPECT_EQ(port->Wait(true, false, &send, &receive, 50), 0);
  receive.Set();
  EXPECT_EQ(port->Wait(true, false, &send, &receive, kWaitMs), platform::kSecondEventSet);
  receive.Reset();
  ASSERT_TRUE(SendAll(*modemPort_, "x"));
  EXPECT_NE(port->Wait(true, false, &send, &receive, kWaitMs) & platform::kPortReadable, 0);
}

// The door's serial line driver on the port, the test playing the modem:
// what the door queues leaves by the port, what the caller types arrives in
// the receive buffer.
TEST_F(JoinedPorts, TheSerialLineMovesTheDoorsBytes) {
  SerialComm line;
  ASSERT_TRUE(line.OpenPort(static_cast<std::uint8_t>(door_), 38400, 8, 'N', 1)) << line.ErrorText;
  EXPECT_EQ(line.GetBaudRate(), 38400);
  std::int32_t sent = 0;
  line.SendBlock("menu\r\n", 6, sent);
  EXPECT_EQ(sent, 6);
  EXPECT_EQ(Receive(*modemPort_, 6), "menu\r\n");
  ASSERT_TRUE(SendAll(*modemPort_, "1"));
  const std::int64_t deadline = platform::MonotonicMs() + kWaitMs;
  while (!line.CharAvailable() && platform::MonotonicMs() < deadline) {
    platform::Event pause;
    pause.Create(false);
    pause.Wait(10);
  }
  ASSERT_TRUE(line.CharAvailable());
  char got[1] = {0};
  std::int32_t count = 0;
  line.ReadBlock(got, 1, count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(got[0], '1');
  line.Close();
}

TEST(SerialPortOpen, APortThatIsNotThereIsRefused) {
  auto port = platform::MakeSerialPort();
  int error = 0;
  EXPECT_FALSE(port->Open(platform::SerialDevicePath(99), &error));
  EXPECT_NE(error, 0);
}

}  // namespace
