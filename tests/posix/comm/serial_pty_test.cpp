// The serial line on a real terminal device: the slave side of a
// pseudo-terminal pair stands in for the port, the test reads and writes
// the master side as the modem would.  A pseudo-terminal has no modem
// lines, so its carrier is always absent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "comm/dispatch.h"
#include "comm/serial_comm.h"
#include "platform/serial.h"
#include "platform/wait.h"
#include "support/emulator.h"
#include "support/fake_serial_port.h"
#include "support/thread_activity.h"
#include "support/waiting.h"

namespace {

termios SettingsOf(int fd) {
  termios t{};
  EXPECT_EQ(tcgetattr(fd, &t), 0);
  return t;
}

class PtyLine : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slavePath_ = ptsname(master_);
    slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave_, 0);
    // A line as a board might leave it: cooked, echoing, 7E2 at 9600.
    termios t = SettingsOf(slave_);
    t.c_lflag |= ICANON | ECHO | ISIG;
    t.c_iflag |= ICRNL | IXON;
    t.c_oflag |= OPOST | ONLCR;
    t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | PARENB | CSTOPB | CLOCAL;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &t), 0);
    CommInstallForTest(&line_, kSerialLine);
  }
  void TearDown() override {
    line_.Close();
    CommInstallForTest(nullptr, kLocalLine);
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }

  std::string ReadMaster(std::size_t count, int ms) {
    std::string out;
    const auto start = Clock::now();
    while (out.size() < count && MsSince(start) < ms) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char block[4096];
      const ssize_t n = read(master_, block, sizeof block);
      if (n <= 0) break;
      out.append(block, static_cast<std::size_t>(n));
    }
    return out;
  }
  std::int32_t Available() {
    std::int32_t rf = 0, sf = 0, ru = 0, su = 0;
    line_.GetBufferStatus(rf, sf, ru, su);
    return ru;
  }

  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  SerialComm line_;
};

TEST_F(PtyLine, OpenHandleMakesTheLineRaw8N1AndKeepsItsSpeed) {
  line_.OpenHandle(platform::LineHandleFromNumber(slave_));
  EXPECT_TRUE(line_.InitSucceeded()) << line_.ErrorText;
  EXPECT_EQ(line_.ErrorText, "");
  EXPECT_EQ(line_.GetHandle(), platform::LineHandleFromNumber(slave_));
  const termios t = SettingsOf(slave_);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CLOCAL), 0u);
  EXPECT_NE(t.c_cflag & CREAD, 0u);
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(line_.GetBaudRate(), 9600);
}

// A pseudo-terminal always keeps 8 data bits and no parity enable bit, so
// of the format only the speed, the odd and mark bits and the stop bits can
// be seen here (the port double shows the rest).
TEST_F(PtyLine, SetLineSetsSpeedParityKindAndOneStopBit) {
  // qemu-user passes the terminal settings on without CMSPAR (mark and
  // space parity), so the kernel never sees it: an emulator's limit.
  if (RunsEmulated()) GTEST_SKIP() << "CMSPAR does not pass through qemu-user";
  line_.OpenHandle(platform::LineHandleFromNumber(slave_));
  struct Case {
    std::int32_t baud;
    char parity;
    speed_t speed;
    tcflag_t parityKind;
  };
  const Case cases[] = {
      {38400, 'N', B38400, 0},
      {11520, 'N', B115200, 0},
      {2400, 'E', B2400, 0},
      {2400, 'O', B2400, PARODD},
      {1200, 'M', B1200, PARODD | CMSPAR},
      {57600, 'm', B57600, 0},
      {-1, 'O', B57600, PARODD},  // negative keeps the speed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.baud) + c.parity);
    line_.ErrorText.clear();
    line_.SetLine(c.baud, c.parity, 7, 2);
    EXPECT_EQ(line_.ErrorText, "");
    const termios t = SettingsOf(slave_);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.parityKind);
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u);  // one stop bit whatever is asked
  }
}

// Modems report rates such as 14400 that the port cannot be set to: the
// port keeps its speed, the rest of the line is still made raw 8N1.
TEST_F(PtyLine, SpeedWithoutASettingIsRefusedAndTheRestIsStillSet) {
  line_.OpenHandle(platform::LineHandleFromNumber(slave_));
  line_.SetLine(38400, 'O', 7, 1);
  for (std::int32_t baud : {14400, 28800, 0, 123}) {
    SCOPED_TRACE(baud);
    line_.SetLine(baud, 'N', 8, 1);
    EXPECT_EQ(line_.ErrorText,
              "Error setting up communications parameters: #22 / Invalid argument");
    const termios t = SettingsOf(slave_);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B38400));
    EXPECT_EQ(t.c_cflag & (PARODD | CSTOPB), 0u);
  }
}

TEST_F(PtyLine, BytesGoBothWaysUntranslated) {
  line_.OpenHandle(platform::LineHandleFromNumber(slave_));
  // CR, LF, ^C, ^S, ^Q, DEL and 255 mean nothing special on a raw line.
  const std::string in = std::string("a\r\nb\x03\x13\x11\x7f\xff", 10) + std::string(1, '\0');
  ASSERT_EQ(write(master_, in.data(), in.size()), static_cast<ssize_t>(in.size()));
  ASSERT_TRUE(
      WaitUntil([&] { return Available() >= static_cast<std::int32_t>(in.size()); }, kHangMs));
  std::string got(in.size(), '\0');
  std::int32_t n = 0;
  line_.ReadBlock(got.data(), static_cast<std::int32_t>(got.size()), n);
  EXPECT_EQ(n, static_cast<std::int32_t>(in.size()));
  EXPECT_EQ(got, in);

  std::string out;
  for (int round = 0; round < 20; ++round) {
    for (int b = 0; b < 256; ++b) out.push_back(static_cast<char>(b));
  }
  std::int32_t sent = 0;
  line_.SendBlock(out.data(), static_cast<std::int32_t>(out.size()), sent);
  ASSERT_EQ(sent, static_cast<std::int32_t>(out.size()));
  EXPECT_EQ(ReadMaster(out.size(), kHangMs), out);
}

TEST_F(PtyLine, NoModemLinesMeansNoCarrierAndNothingBreaks) {
  line_.OpenHandle(platform::LineHandleFromNumber(slave_));
  EXPECT_FALSE(line_.Carrier());
  std::uint8_t lineStatus = 0;
  std::uint8_t modemStatus = 0xFF;
  line_.GetModemStatus(lineStatus, modemStatus);
  EXPECT_EQ(modemStatus, 0x0F);
  line_.SetDtr(false);
  line_.SetDtr(true);
  line_.PurgeInput();
  line_.PurgeOutput();
  EXPECT_TRUE(line_.SendChar('q'));
  EXPECT_EQ(ReadMaster(1, kHangMs), "q");
  EXPECT_TRUE(WaitUntil([&] { return line_.DrainOutput(0); }, kHangMs));  // nothing left queued
  EXPECT_EQ(line_.GetChar(), '\0');  // no carrier: no waiting either
}

TEST_F(PtyLine, ClosedMasterWakesTheDoorAndLeavesThePortThreadIdle) {
  const std::vector<int> port =
      ThreadsStartedBy([&] { line_.OpenHandle(platform::LineHandleFromNumber(slave_)); });
  ASSERT_FALSE(port.empty());
  // The hang-up ends the main thread's wait (the door's, up to a minute
  // when idle) at once.
  platform::ResetInputWake();
  close(master_);
  master_ = -1;
  const auto start = Clock::now();
  platform::WaitForInput(kHangMs);
  EXPECT_LT(MsSince(start), kHangMs / 2);
  // A thread that has noticed the hang-up settles into a wait; one that
  // polls a line at its end wakes at every turn and never settles.
  ASSERT_TRUE(WaitUntilAsleep(0, port, kHangMs));
  const ThreadActivity activity = WatchThreads(0, port, 400);
  EXPECT_TRUE(Blocks(activity, 5)) << Describe(activity);
  EXPECT_FALSE(line_.CharAvailable());
  EXPECT_TRUE(line_.SendChar('x'));  // queued; there is nobody to take it
}

// The board shares the open file behind its handle and gets it back as it
// was: blocking, and open.
TEST_F(PtyLine, TakenOverHandleKeepsItsModeAndStaysOpen) {
  const int before = fcntl(slave_, F_GETFL);
  ASSERT_EQ(before & O_NONBLOCK, 0);
  line_.OpenHandle(platform::LineHandleFromNumber(slave_));
  EXPECT_EQ(fcntl(slave_, F_GETFL), before);
  line_.Close();
  EXPECT_EQ(line_.GetHandle(), CommHandle());
  EXPECT_EQ(fcntl(slave_, F_GETFL), before);
  line_.ResumeCom(true);
  EXPECT_EQ(line_.GetHandle(), platform::LineHandleFromNumber(slave_));
  EXPECT_TRUE(line_.SendChar('r'));
  EXPECT_EQ(ReadMaster(1, kHangMs), "r");
}

TEST_F(PtyLine, BlockingHandleIsNeverWaitedOn) {
  auto port = platform::MakeSerialPort();
  int error = 0;
  ASSERT_TRUE(port->Adopt(platform::LineHandleFromNumber(slave_), &error));
  // A read or write that waited would wait for ever: nobody reads the
  // master, nobody writes it.  The test gives them a hang's bound and then
  // frees them by closing the master.
  auto io = std::async(std::launch::async, [&] {
    char block[16];
    EXPECT_EQ(port->ReadSome(block, sizeof block).count, 0);  // nothing there
    // Far more than the pseudo-terminal holds while nobody reads the master.
    const std::string big(4096, 'w');
    long written = 0;
    for (int i = 0; i < 200; ++i) {
      const platform::IoResult r = port->WriteSome(big.data(), static_cast<int>(big.size()));
      EXPECT_FALSE(r.Failed());
      if (r.count > 0) written += r.count;
    }
    return written;
  });
  if (io.wait_for(std::chrono::milliseconds(kHangMs)) != std::future_status::ready) {
    ADD_FAILURE() << "the port waited on a blocking handle";
    close(master_);
    master_ = -1;
  }
  const long written = io.get();
  EXPECT_GT(written, 0);
  EXPECT_LT(written, 200L * 4096);
  port->Close();
}

TEST_F(PtyLine, FlowControlSwitchesOnWhatIsAsked) {
  line_.OpenHandle(platform::LineHandleFromNumber(slave_));
  line_.SetFlowControl(true, false, false);
  EXPECT_EQ(SettingsOf(slave_).c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON));
  line_.SetFlowControl(false, true, false);
  EXPECT_EQ(SettingsOf(slave_).c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  EXPECT_EQ(line_.ErrorText, "");
}

TEST_F(PtyLine, PortOpenedByPathIsPrivateNonBlockingAndNotInherited) {
  auto port = platform::MakeSerialPort();
  int error = -1;
  ASSERT_TRUE(port->Open(slavePath_, &error));
  EXPECT_EQ(error, 0);
  const int fd = static_cast<int>(platform::LineHandleNumber(port->Handle()));
  ASSERT_GE(fd, 0);
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_TRUE(port->SetReadTimeouts(&error));
  const platform::IoResult r = port->ReadSome(&error, 1);  // nothing there: at once
  EXPECT_EQ(r.count, 0);
  EXPECT_FALSE(r.Failed());
  port->Close();
  EXPECT_FALSE(port->Handle().Valid());
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // closed
}

TEST(SerialPortOpen, WhatIsNoSerialLineIsRefused) {
  auto port = platform::MakeSerialPort();
  int error = 0;
  EXPECT_FALSE(port->Open("/nonexistent/ttyS0", &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(port->Open("/dev/null", &error));
  EXPECT_EQ(error, ENOTTY);
  EXPECT_FALSE(port->Adopt(platform::LineHandle(), &error));
  EXPECT_EQ(error, EBADF);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  EXPECT_FALSE(port->Adopt(platform::LineHandleFromNumber(pipeFds[0]), &error));
  EXPECT_EQ(error, ENOTTY);
  const platform::IoResult never = port->ReadSome(&error, 1);  // never read
  EXPECT_EQ(never.error, platform::IoError::Other);
  EXPECT_EQ(never.code, EBADF);
  port->Close();
  EXPECT_NE(fcntl(pipeFds[0], F_GETFD), -1);  // not closed: it was not ours
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST(SerialLineOnAPipe, HandleThatIsNoLineIsLeftUntouched) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  ASSERT_EQ(write(pipeFds[1], "board", 5), 5);
  SerialComm line;
  CommInstallForTest(&line, kSerialLine);
  line.OpenHandle(platform::LineHandleFromNumber(pipeFds[0]));
  EXPECT_FALSE(line.InitSucceeded());
  EXPECT_EQ(line.ErrorText.rfind("Error setting up communications parameters: #25 / ", 0), 0u)
      << line.ErrorText;
  EXPECT_FALSE(line.Carrier());
  EXPECT_FALSE(line.CharAvailable());
  line.Close();
  CommInstallForTest(nullptr, kLocalLine);
  char block[8] = {};
  EXPECT_EQ(read(pipeFds[0], block, sizeof block), 5);  // the bytes are still there
  close(pipeFds[0]);
  close(pipeFds[1]);
}

}  // namespace
