// The door on a serial line, through the comm dispatch: the caller's modem
// dropping the carrier, and the sysop hanging up with alt-H.  The port is a
// double; the line driver and its port thread are the real ones.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "comm/dispatch.h"
#include "comm/serial_comm.h"
#include "door/io/input.h"
#include "door/io/sysop_keys.h"
#include "door/records.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "screen/keys/scan_codes.h"
#include "support/door_fixture.h"
#include "support/fake_serial_port.h"
#include "support/waiting.h"

namespace {

// A modem whose carrier follows DTR, or one that ignores DTR.
class Modem : public FakeSerialPort {
 public:
  explicit Modem(bool carrierFollowsDtr) : follows_(carrierFollowsDtr) {}
  bool SetDtr(bool on) override {
    const bool ok = FakeSerialPort::SetDtr(on);
    if (follows_ && !on) SetCarrier(false);
    return ok;
  }

 private:
  bool follows_;
};

Modem* g_modem = nullptr;

// Exit procedure: what the modem received and how often DTR dropped, on
// standard error for the parent to match.
void DumpModemAtExit() {
  if (g_modem == nullptr) return;
  if (ActiveComm != nullptr) ActiveComm->DrainOutput(2000);
  std::fprintf(stderr, "SENT[%s] DTR-DROPS[%d]%s", g_modem->Written().c_str(), g_modem->DtrDrops(),
               ClockText().c_str());
  std::fflush(stderr);
}

class SerialDoorTest : public DoorTest {
 protected:
  // In the death test's child: the line and its port thread must live there.
  SerialComm& OpenLine(bool carrierFollowsDtr) {
    auto modem = std::make_unique<Modem>(carrierFollowsDtr);
    g_modem = modem.get();
    serial_ = std::make_unique<SerialComm>(std::move(modem));
    CommInstallForTest(serial_.get(), kSerialLine);
    EXPECT_TRUE(serial_->OpenPort(1, 38400, 8, 'N', 1));
    return *serial_;
  }
  void TearDown() override {
    if (serial_ != nullptr) serial_->Close();
    CommInstallForTest(nullptr, kLocalLine);
    g_modem = nullptr;
    DoorTest::TearDown();
  }

  std::unique_ptr<SerialComm> serial_;
};

// On the system's clock, so the door's idle wait lasts what it lasts (a
// headless door's, most of a minute from the start): only the line's wake
// can end it sooner than the modem's patience.
TEST_F(SerialDoorTest, CarrierDropWhileWaitingForAKeyEndsWith10) {
  EXPECT_EXIT(
      {
        OpenLine(false);
        if (!CommCarrier()) std::_Exit(3);  // the carrier was there to begin with
        platform::ClearTestClock();
        DoorSession.StartTime = DoorSession.LastKeyTime = platform::LocalTimeNow();
        std::thread modem([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(150));
          g_modem->SetCarrier(false);
          std::this_thread::sleep_for(std::chrono::milliseconds(kHangMs / 2));
          std::_Exit(4);  // the door slept through the drop
        });
        modem.detach();
        DoorReadKey();
      },
      ::testing::ExitedWithCode(10), "");
}

TEST_F(SerialDoorTest, KeysFromTheModemReachDoorReadKey) {
  SerialComm& opened = OpenLine(false);
  g_modem->PushInput("k\x1b[A");
  EXPECT_EQ(DoorReadKey(), 'k');
  EXPECT_EQ(DoorReadKey(), 0);
  EXPECT_TRUE(DoorSession.KeyUp);
  EXPECT_FALSE(opened.CharAvailable());
}

// The hang-up's pauses run on the door's clock, the test's from noon.
TEST_F(SerialDoorTest, HangupWhenTheModemKeepsTheCarrierSendsHayesEscapeAndAth0) {
  EXPECT_EXIT(
      {
        OpenLine(false);
        platform::RegisterExitProc(DumpModemAtExit);
        HandleSysopKey(scancode::Letter('H'));
      },
      ::testing::ExitedWithCode(0),
      "SENT\\[\\+\\+\\+ATH0\r\\] DTR-DROPS\\[2\\] CLOCK\\[12:00:04\\.00\\]");
}

TEST_F(SerialDoorTest, HangupWhenTheCarrierFollowsDtrSendsNoModemCommands) {
  EXPECT_EXIT(
      {
        OpenLine(true);
        platform::RegisterExitProc(DumpModemAtExit);
        HandleSysopKey(scancode::Letter('H'));
      },
      ::testing::ExitedWithCode(0), "SENT\\[\\] DTR-DROPS\\[2\\] CLOCK\\[12:00:02\\.00\\]");
}

}  // namespace
