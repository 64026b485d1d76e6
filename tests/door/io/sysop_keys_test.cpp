// The sysop's alt-H, alt-K and alt-Z.
#include "door/io/sysop_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "door/io/input.h"
#include "door/io/status_bar.h"
#include "door/records.h"
#include "platform/clock.h"
#include "screen/keys/console_keys.h"
#include "screen/keys/scan_codes.h"
#include "support/door_fixture.h"

namespace {

class SysopKeyTest : public DoorTest {};

// A modem line whose carrier follows DTR, or ignores it.
class ModemLine : public RecordingComm {
 public:
  explicit ModemLine(bool carrierFollowsDtr) : follows_(carrierFollowsDtr) {}
  void SetDtr(bool on) override {
    RecordingComm::SetDtr(on);
    if (follows_ && !on) SetCarrier(false);
  }

 private:
  bool follows_;
};

TEST_F(SysopKeyTest, KickSendsKickTextAndEndsWith69) {
  ConsoleInjectKeys(std::string("\0%", 2));
  DumpSentAtExit(&line);
  EXPECT_EXIT(DoorReadKey(), ::testing::ExitedWithCode(69),
              "SENT\\[\x1b\\[1;30m% \x1b\\[0;37mreturning to bbs \x1b\\[1;30m%\r\n\\]");
}

TEST_F(SysopKeyTest, HangupInLocalModeEndsAtOnce) {
  DoorSession.LocalMode = true;
  ConsoleInjectKeys(std::string("\0#", 2));
  EXPECT_EXIT(DoorReadKey(), ::testing::ExitedWithCode(0), "");
}

// The hang-up's pauses run on the door's clock (the test's here, from
// noon): two seconds for the carrier to follow DTR, then one second each
// around the Hayes escape.
TEST_F(SysopKeyTest, HangupOnALineThatDropsCarrierSendsNoModemCommands) {
  ModemLine modem(true);
  ConsoleInjectKeys(std::string("\0#", 2));
  DumpSentAtExit(&modem);
  EXPECT_EXIT(DoorReadKey(), ::testing::ExitedWithCode(0), "SENT\\[\\] CLOCK\\[12:00:02\\.00\\]");
}

TEST_F(SysopKeyTest, HangupWhenCarrierStaysSendsHayesEscapeAndAth0) {
  ModemLine modem(false);
  ConsoleInjectKeys(std::string("\0#", 2));
  DumpSentAtExit(&modem);
  EXPECT_EXIT(DoorReadKey(), ::testing::ExitedWithCode(0),
              "SENT\\[\\+\\+\\+ATH0\r\\] CLOCK\\[12:00:04\\.00\\]");
}

TEST_F(SysopKeyTest, AltZSwapsBarAndHelpAndIsConsumed) {
  DrawStatusBar();
  ConsoleInjectKeys(std::string("\0,", 2) + "k");
  EXPECT_EQ(DoorReadKey(), 'k');
  EXPECT_TRUE(DoorSession.StatusHelpShown);
  HandleSysopKey(scancode::Letter('Z'));
  EXPECT_TRUE(DoorSession.SysopKeyHandled);
  EXPECT_FALSE(DoorSession.StatusHelpShown);
}

TEST_F(SysopKeyTest, AltZWithBarDisabledIsConsumedButChangesNothing) {
  DoorSettings.StatusBarEnabled = false;
  HandleSysopKey(scancode::Letter('Z'));
  EXPECT_TRUE(DoorSession.SysopKeyHandled);
  EXPECT_FALSE(DoorSession.StatusHelpShown);
}

TEST_F(SysopKeyTest, OtherScanCodesAreNotConsumed) {
  HandleSysopKey(59);
  EXPECT_FALSE(DoorSession.SysopKeyHandled);
  EXPECT_EQ(line.Sent(), "");
}

}  // namespace
