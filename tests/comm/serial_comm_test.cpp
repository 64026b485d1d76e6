// The serial line driver against a port double: the test plays the modem.
#include "comm/serial_comm.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "comm/dispatch.h"
#include "platform/clock.h"
#include "platform/wait.h"
#include "support/fake_serial_port.h"
#include "support/waiting.h"

namespace {

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + i / 251) % 256);
  return s;
}

class SerialLine : public ::testing::Test {
 public:  // the tables of cases reach the line through the fixture
  SerialLine() {
    auto port = std::make_unique<FakeSerialPort>();
    modem_ = port.get();
    line_ = std::make_unique<SerialComm>(std::move(port));
    CommInstallForTest(line_.get(), kSerialLine);
  }
  ~SerialLine() override {
    line_->Close();
    CommInstallForTest(nullptr, kLocalLine);
  }

  BufferStatus Status() { return line_->GetBufferStatus(); }
  std::string Send(const std::string& bytes) {
    std::int32_t sent = 0;
    line_->SendBlock(bytes.data(), static_cast<std::int32_t>(bytes.size()), sent);
    return bytes.substr(0, static_cast<std::size_t>(sent));
  }
  // Waits until `count` bytes are buffered, then takes them.
  std::string Receive(std::int32_t count, int ms = kHangMs) {
    WaitUntil([&] { return Status().recvUsed >= count; }, ms);
    std::string out(static_cast<std::size_t>(count), '\0');
    std::int32_t got = 0;
    if (Status().recvUsed >= count) line_->ReadBlock(out.data(), count, got);
    out.resize(static_cast<std::size_t>(got));
    return out;
  }

  FakeSerialPort* modem_ = nullptr;
  std::unique_ptr<SerialComm> line_;
  std::thread reader_;  // a door thread some tests need
};

TEST(SerialDevicePath, PortNumberOneIsTheFirstDevice) {
#ifdef _WIN32
  EXPECT_EQ(platform::SerialDevicePath(1), "\\\\.\\COM1");
  EXPECT_EQ(platform::SerialDevicePath(2), "\\\\.\\COM2");
  EXPECT_EQ(platform::SerialDevicePath(9), "\\\\.\\COM9");
  EXPECT_EQ(platform::SerialDevicePath(255), "\\\\.\\COM255");
#else
  unsetenv("DOOR_TEST_SERIAL_DIR");
  EXPECT_EQ(platform::SerialDevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(platform::SerialDevicePath(2), "/dev/ttyS1");
  EXPECT_EQ(platform::SerialDevicePath(9), "/dev/ttyS8");
  EXPECT_EQ(platform::SerialDevicePath(255), "/dev/ttyS254");
  // The tests' seam: the names resolve in a directory of the test's.
  setenv("DOOR_TEST_SERIAL_DIR", "/tmp/ports", 1);
  EXPECT_EQ(platform::SerialDevicePath(9), "/tmp/ports/ttyS8");
  setenv("DOOR_TEST_SERIAL_DIR", "", 1);  // empty: not set
  EXPECT_EQ(platform::SerialDevicePath(9), "/dev/ttyS8");
  unsetenv("DOOR_TEST_SERIAL_DIR");
#endif
  EXPECT_EQ(platform::SerialDevicePath(0), "");
}

// The port thread is handed the line it serves: a line that is not the
// dispatch's active one, or that was given no entries, moves bytes all the
// same.
TEST_F(SerialLine, PortThreadRunsTheLineItWasStartedFor) {
  for (bool defaultEntries : {false, true}) {
    SCOPED_TRACE(defaultEntries ? "no entries given" : "the dispatch's entries");
    CommInstallForTest(nullptr, kLocalLine);
    if (defaultEntries) {
      line_->SetThreadProcs(nullptr, nullptr);
    } else {
      line_->SetThreadProcs(ReaderThreadEntry, WriterThreadEntry);
    }
    ASSERT_TRUE(line_->OpenPort(1, 38400, 8, 'N', 1));
    modem_->PushInput("in");
    EXPECT_EQ(Receive(2), "in");
    EXPECT_EQ(Send("out"), "out");
    EXPECT_TRUE(
        WaitUntil([&] { return modem_->Written().find("out") != std::string::npos; }, kHangMs));
    line_->Close();
  }
}

TEST_F(SerialLine, OpenPortOpensThePortByNumberAndSetsTheLine) {
  struct Case {
    std::uint8_t port;
    std::int32_t baud;
    std::uint8_t dataBits;
    char parity;
    std::uint8_t stopBits;
    std::string path;
    int wantBaud;
    int wantDataBits;
    char wantParity;
  };
  const Case cases[] = {
      {2, 38400, 8, 'N', 1, platform::SerialDevicePath(2), 38400, 8, 'N'},
      {1, 11520, 8, 'N', 1, platform::SerialDevicePath(1), 115200, 8, 'N'},
      {3, 2400, 7, 'E', 2, platform::SerialDevicePath(3), 2400, 7, 'E'},
      {3, 2400, 7, 'O', 1, platform::SerialDevicePath(3), 2400, 7, 'O'},
      {3, 2400, 8, 'M', 1, platform::SerialDevicePath(3), 2400, 8, 'M'},
      {3, 9600, 8, 'e', 1, platform::SerialDevicePath(3), 9600, 8, 'N'},
      {3, 9600, 8, 'S', 1, platform::SerialDevicePath(3), 9600, 8, 'N'},
      {3, 9600, 5, 'N', 1, platform::SerialDevicePath(3), 9600, 5, 'N'},
      {3, 9600, 9, 'N', 1, platform::SerialDevicePath(3), 9600, 8, 'N'},
      {3, 9600, 4, 'N', 1, platform::SerialDevicePath(3), 9600, 8, 'N'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.baud) + c.parity);
    ASSERT_TRUE(line_->OpenPort(c.port, c.baud, c.dataBits, c.parity, c.stopBits));
    EXPECT_EQ(modem_->OpenedPaths().back(), c.path);
    const platform::SerialLine set = modem_->LastLine();
    EXPECT_EQ(set.baud, c.wantBaud);
    EXPECT_EQ(set.dataBits, c.wantDataBits);
    EXPECT_EQ(set.parity, c.wantParity);
    EXPECT_EQ(line_->GetBaudRate(), c.wantBaud);
    EXPECT_TRUE(modem_->Dtr());
    EXPECT_TRUE(line_->InitSucceeded());
    EXPECT_EQ(line_->GetHandle(), modem_->Handle());
    EXPECT_EQ(line_->ErrorText, "");
  }
  // Each open let go of the port before.
  EXPECT_EQ(modem_->ClosesOfOwnPorts(), static_cast<int>(std::size(cases)) - 1);
}

TEST_F(SerialLine, PortThatCannotOpenFailsWithItsText) {
  modem_->RefuseOpen(ENOENT);
  EXPECT_FALSE(line_->OpenPortNumber(9));
  EXPECT_EQ(line_->ErrorText, "Unable to open communications port");
  EXPECT_EQ(line_->OpenErrorCode, ENOENT);
  EXPECT_FALSE(line_->InitSucceeded());
  EXPECT_EQ(line_->GetHandle(), CommHandle());
  EXPECT_FALSE(line_->Carrier());

  // The line settings then fail on the missing port and say why.
  EXPECT_FALSE(line_->OpenPort(9, 38400, 8, 'N', 1));
  EXPECT_EQ(line_->ErrorText.rfind("Error setting up communications parameters: #9 / ", 0), 0u)
      << line_->ErrorText;
  EXPECT_FALSE(line_->CharAvailable());
}

TEST_F(SerialLine, OpenHandleKeepsTheBoardsSpeedAndSets8N1) {
  modem_->SetSpeed(19200);
  line_->OpenHandle(platform::LineHandleFromNumber(7));
  EXPECT_EQ(modem_->AdoptedHandles(), std::vector<int>{7});
  EXPECT_TRUE(modem_->OpenedPaths().empty());
  const platform::SerialLine set = modem_->LastLine();
  EXPECT_LT(set.baud, 0);
  EXPECT_EQ(set.dataBits, 8);
  EXPECT_EQ(set.parity, 'N');
  EXPECT_EQ(line_->GetBaudRate(), 19200);
  EXPECT_EQ(line_->GetHandle(), platform::LineHandleFromNumber(7));
  EXPECT_TRUE(line_->InitSucceeded());
}

TEST_F(SerialLine, HandleThatIsNoLineIsNeverReadOrWritten) {
  modem_->RefuseAdopt(ENOTTY);
  modem_->PushInput("secret");
  line_->OpenHandle(platform::LineHandleFromNumber(3));
  EXPECT_FALSE(line_->InitSucceeded());
  EXPECT_EQ(line_->ErrorText.rfind("Error setting up communications parameters: #25 / ", 0), 0u)
      << line_->ErrorText;
  EXPECT_EQ(line_->GetHandle(), platform::LineHandleFromNumber(3));
  EXPECT_FALSE(line_->Carrier());
  line_->SendChar('x');
  Pause(100);
  EXPECT_FALSE(line_->CharAvailable());
  EXPECT_EQ(modem_->Written(), "");
}

// The door waits up to a minute when idle: the end of the call must end
// that wait, whether the port hangs up or only the carrier drops.
TEST_F(SerialLine, HangUpAndCarrierDropWakeTheMainThreadsWait) {
  for (const bool hangUp : {true, false}) {
    ASSERT_TRUE(line_->OpenPort(1, 38400, 8, 'N', 1));
    ASSERT_TRUE(line_->Carrier());
    std::thread modem([&] {
      Pause(50);
      if (hangUp) {
        modem_->HangUp();
      } else {
        modem_->SetCarrier(false);
      }
    });
    platform::ResetInputWake();
    const std::int64_t start = platform::MonotonicMs();
    platform::WaitForInput(kHangMs);
    const std::int64_t took = platform::MonotonicMs() - start;
    modem.join();
    EXPECT_LT(took, kHangMs / 2) << (hangUp ? "hang-up" : "carrier drop");
    if (!hangUp) { EXPECT_FALSE(line_->Carrier()); }
    line_->Close();
    modem_->SetCarrier(true);
  }
}

TEST_F(SerialLine, ShortWritesStayQueuedAndGoOutLaterInOrder) {
  ASSERT_TRUE(line_->OpenPort(1, 38400, 8, 'N', 1));
  modem_->SetWriteRoom(0);
  EXPECT_EQ(Send("hello "), "hello ");
  Pause(50);
  EXPECT_EQ(modem_->Written(), "");
  EXPECT_EQ(Status().sendUsed, 6);
  modem_->SetWriteRoom(3);
  ASSERT_TRUE(modem_->WaitWritten(3, kHangMs));
  EXPECT_TRUE(WaitUntil([&] { return Status().sendUsed == 3; }, kHangMs));
  EXPECT_EQ(Send("world"), "world");
  modem_->SetWriteRoom(-1);
  ASSERT_TRUE(modem_->WaitWritten(11, kHangMs));
  EXPECT_EQ(modem_->Written(), "hello world");
  EXPECT_TRUE(WaitUntil([&] { return Status().sendUsed == 0; }, kHangMs));
}

TEST_F(SerialLine, EveryByteValueGoesOutUnchanged) {
  ASSERT_TRUE(line_->OpenPort(1, 38400, 8, 'N', 1));
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  all += std::string(3, static_cast<char>(255));
  for (char c : all) ASSERT_TRUE(line_->SendChar(c));
  ASSERT_TRUE(modem_->WaitWritten(all.size(), kHangMs));
  EXPECT_EQ(modem_->Written(), all);
}

TEST_F(SerialLine, WriteThatFailsKeepsTheBytesAndIsTriedAgain) {
  ASSERT_TRUE(line_->OpenPort(1, 38400, 8, 'N', 1));
  modem_->FailWrites(EIO);
  EXPECT_EQ(Send("abc"), "abc");
  Pause(150);
  EXPECT_EQ(modem_->Written(), "");
  EXPECT_EQ(Status().sendUsed, 3);
  modem_->FailWrites(0);  // nothing new is queued: the thread retries by itself
  ASSERT_TRUE(modem_->WaitWritten(3, kHangMs));
  EXPECT_EQ(modem_->Written(), "abc");
}

TEST_F(SerialLine, CarrierIsTheDcdLine) {
  ASSERT_TRUE(line_->OpenPort(1, 38400, 8, 'N', 1));
  EXPECT_TRUE(line_->Carrier());
  line_->SetDtr(false);  // the modem has not dropped DCD yet
  EXPECT_FALSE(modem_->Dtr());
  EXPECT_TRUE(line_->Carrier());
  modem_->SetCarrier(false);
  EXPECT_FALSE(line_->Carrier());
  modem_->SetCarrier(true);
  modem_->FailModemLines(true);
  EXPECT_FALSE(line_->Carrier());
  modem_->FailModemLines(false);
  line_->SetDtr(true);
  EXPECT_TRUE(modem_->Dtr());
  line_->Close();
  EXPECT_FALSE(line_->Carrier());
}

TEST_F(SerialLine, ModemStatusKeepsTheLowBitsAndReportsTheLines) {
  ASSERT_TRUE(line_->OpenPort(1, 38400, 8, 'N', 1));
  struct Case {
    int lines;
    bool carrier;
    std::uint8_t before;
    std::uint8_t after;
  };
  const Case cases[] = {
      {0, false, 0x00, 0x00},
      {0, true, 0x00, 0x80},
      {platform::kModemCts, false, 0xF5, 0x15},
      {platform::kModemDsr | platform::kModemRing, true, 0x0A, 0xEA},
      {platform::kModemCts | platform::kModemDsr | platform::kModemRing, true, 0xFF, 0xFF},
  };
  for (const Case& c : cases) {
    modem_->SetOtherLines(c.lines);
    modem_->SetCarrier(c.carrier);
    std::uint8_t lineStatus = 0x42;
    std::uint8_t modemStatus = c.before;
    line_->GetModemStatus(lineStatus, modemStatus);
    EXPECT_EQ(modemStatus, c.after) << c.lines;
    EXPECT_EQ(lineStatus, 0x42);
  }
}

TEST_F(SerialLine, ResumeAfterOpenHandleTakesOverTheSameHandleAgain) {
  line_->OpenHandle(platform::LineHandleFromNumber(42));
  line_->PauseCom(true);
  EXPECT_EQ(line_->GetHandle(), CommHandle());
  EXPECT_FALSE(line_->Carrier());
  EXPECT_EQ(modem_->ClosesOfOwnPorts(), 0);  // the board's handle stays open
  line_->ResumeCom(true);
  EXPECT_EQ(modem_->AdoptedHandles(), (std::vector<int>{42, 42}));
  EXPECT_TRUE(modem_->OpenedPaths().empty());
  EXPECT_EQ(line_->GetHandle(), platform::LineHandleFromNumber(42));
  modem_->PushInput("r");
  EXPECT_EQ(Receive(1), "r");
}

TEST_F(SerialLine, ResumeAfterOpenPortOpensThePortByNumberAgain) {
  ASSERT_TRUE(line_->OpenPort(3, 38400, 8, 'N', 1));
  line_->PauseCom(true);
  EXPECT_EQ(modem_->ClosesOfOwnPorts(), 1);
  EXPECT_FALSE(line_->Carrier());
  line_->ResumeCom(true);
  EXPECT_EQ(modem_->OpenedPaths(), (std::vector<std::string>{platform::SerialDevicePath(3),
                                                             platform::SerialDevicePath(3)}));
  EXPECT_TRUE(modem_->AdoptedHandles().empty());
  EXPECT_TRUE(line_->Carrier());
  EXPECT_TRUE(line_->SendChar('z'));
  ASSERT_TRUE(modem_->WaitWritten(1, kHangMs));
  EXPECT_EQ(modem_->Written(), "z");
}

TEST_F(SerialLine, PauseWithoutClosingKeepsThePort) {
  ASSERT_TRUE(line_->OpenPort(3, 38400, 8, 'N', 1));
  line_->PauseCom(false);
  EXPECT_EQ(modem_->ClosesOfOwnPorts(), 0);
  EXPECT_TRUE(line_->Carrier());
  line_->ResumeCom(false);
  modem_->PushInput("p");
  EXPECT_EQ(Receive(1), "p");
  EXPECT_EQ(modem_->OpenedPaths().size(), 1u);
}

// The queues' purge is tried for every line; the port's own go with them.
TEST_F(SerialLine, PurgeAlsoEmptiesThePortsQueues) {
  ASSERT_TRUE(line_->OpenPort(1, 38400, 8, 'N', 1));
  line_->PurgeInput();
  EXPECT_EQ(modem_->Purges(true), 1);
  EXPECT_EQ(modem_->Purges(false), 0);
  modem_->SetWriteRoom(0);
  Send("stale");
  line_->PurgeOutput();
  EXPECT_EQ(Status().sendUsed, 0);
  EXPECT_EQ(modem_->Purges(false), 1);
  modem_->SetWriteRoom(-1);
  Send("k");
  ASSERT_TRUE(modem_->WaitWritten(1, kHangMs));
  EXPECT_EQ(modem_->Written(), "k");
}

TEST_F(SerialLine, DrainOutputWaitsUntilThePortTookEverything) {
  ASSERT_TRUE(line_->OpenPort(1, 38400, 8, 'N', 1));
  modem_->SetWriteRoom(0);
  const std::string data = Pattern(20000);
  Send(data);
  std::thread modem([&] {
    Pause(100);
    modem_->SetWriteRoom(-1);
  });
  EXPECT_TRUE(line_->DrainOutput(kHangMs));
  modem.join();
  EXPECT_TRUE(modem_->Written() == data);

  modem_->SetWriteRoom(0);
  Send("left");
  modem_->SetCarrier(false);
  EXPECT_FALSE(line_->DrainOutput(2000));  // nobody to send it to
}

TEST_F(SerialLine, FullSendBufferWaitsUntilTheCarrierDrops) {
  ASSERT_TRUE(line_->OpenPort(1, 38400, 8, 'N', 1));
  modem_->SetWriteRoom(0);
  EXPECT_EQ(Send(std::string(SerialComm::kBufferBytes, 'f')).size(),
            static_cast<std::size_t>(SerialComm::kBufferBytes));
  std::thread modem([&] {
    Pause(100);
    modem_->SetCarrier(false);
  });
  const auto start = Clock::now();
  EXPECT_FALSE(line_->SendChar('x'));
  modem.join();
  EXPECT_GE(MsSince(start), 90);
  EXPECT_FALSE(line_->CanSend(1));
}

// The port thread waits between passes in every state in which the port
// gives it nothing to do: it wakes only for a few passes in 300 ms.
TEST_F(SerialLine, PortThreadNeverSpins) {
  struct Case {
    const char* name;
    std::function<void(SerialLine&)> arrange;
  };
  const Case cases[] = {
      {"idle", [](SerialLine&) {}},
      {"receive buffer full",
       [](SerialLine& t) {
         t.modem_->PushInput(std::string(SerialComm::kBufferBytes + 100, 'r'));
         WaitUntil([&] { return t.Status().recvUsed == SerialComm::kBufferBytes; }, kHangMs);
       }},
      {"no room in the port",
       [](SerialLine& t) {
         t.modem_->SetWriteRoom(0);
         t.Send("blocked");
       }},
      {"writes failing",
       [](SerialLine& t) {
         t.modem_->FailWrites(EIO);
         t.Send("failing");
       }},
      {"port hung up",
       [](SerialLine& t) {
         t.modem_->HangUp();
         t.Send("gone");
       }},
      {"door waits in ReadBlock with nothing coming",
       [](SerialLine& t) {
         t.reader_ = std::thread([&t] {
           char c = 0;
           std::int32_t got = 0;
           t.line_->ReadBlock(&c, 1, got);  // until the carrier drops
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(line_->OpenPort(1, 38400, 8, 'N', 1));
    modem_->SetCarrier(true);
    c.arrange(*this);
    Pause(50);
    const int before = modem_->Waits();
    Pause(300);
    EXPECT_LE(modem_->Waits() - before, 5);
    modem_->SetCarrier(false);
    if (reader_.joinable()) reader_.join();
    line_->Close();
    modem_->SetWriteRoom(-1);
    modem_->FailWrites(0);
  }
}

TEST_F(SerialLine, CloseStopsTheThreadAndClosesThePortOnce) {
  ASSERT_TRUE(line_->OpenPort(1, 38400, 8, 'N', 1));
  line_->Close();
  line_->Close();
  EXPECT_EQ(modem_->ClosesOfOwnPorts(), 1);
  EXPECT_FALSE(modem_->IsOpen());
  EXPECT_EQ(line_->GetHandle(), CommHandle());
  EXPECT_FALSE(line_->Carrier());
}

}  // namespace
