// The local login: the framed prompt, the typed name, the fixed local values.
#include <gtest/gtest.h>

#include <string>

#include "door/local_login.h"
#include "door/records.h"
#include "screen/console/model.h"
#include "screen/console/window.h"
#include "screen/console/write.h"
#include "screen/keys/console_keys.h"

namespace {

class LocalLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DoorSettings = TDoorSettings{};
    CallerInfo = TCallerInfo{};
    DoorSession = TDoorSession{};
    DoorSettings.SysopName = "SysOp";
    DoorSession.NodeNumber = 3;
    ConsoleResetModel();
  }
  void TearDown() override { ConsoleResetModel(); }

  static std::string Row(int row) {
    std::string text = ScreenRowText(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

TEST_F(LocalLoginTest, TypedNameIsStoredAsTyped) {
  struct Case {
    std::string keys, name;
  };
  const Case cases[] = {
      {"Bob Smith\r", "Bob Smith"},
      {"\r", "SysOp"},
      {"   \r", "   "},
      {"bob\r", "bob"},
      {std::string(40, 'n') + "\r", std::string(30, 'n')},
  };
  for (const Case& c : cases) {
    ConsoleResetModel();
    CallerInfo = TCallerInfo{};
    ConsoleInjectKeys(c.keys);
    LocalLogin();
    EXPECT_EQ(CallerInfo.UserName, c.name) << "keys '" << c.keys << "'";
  }
}

TEST_F(LocalLoginTest, EnterAloneTakesTheConfiguredSysop) {
  DoorSettings.SysopName = "Ann Example";
  ConsoleInjectKeys("\r");
  LocalLogin();
  EXPECT_EQ(CallerInfo.UserName, "Ann Example");
  EXPECT_EQ(Row(4), "enter your name (or <enter> for Ann Example");
}

TEST_F(LocalLoginTest, SetsTheFixedLocalValues) {
  DoorSession.CommPort = 2;
  DoorSession.BaudRate = 2400;
  DoorSession.DteRate = 38400;
  CallerInfo.SecurityLevel = 20;
  ConsoleInjectKeys("Bob\r");
  LocalLogin();
  EXPECT_EQ(CallerInfo.UserRecord, 1);
  EXPECT_EQ(CallerInfo.RealName, "SysOp");
  EXPECT_EQ(CallerInfo.Location, "Somewhere");
  EXPECT_EQ(CallerInfo.TimeLimit, 999);
  EXPECT_EQ(CallerInfo.PhoneNumber, "(000)000-0000");
  EXPECT_EQ(CallerInfo.BirthDate, "01/01/80");
  EXPECT_EQ(DoorSession.CommPort, 0);
  EXPECT_EQ(DoorSession.BaudRate, 0);
  EXPECT_EQ(DoorSession.DteRate, 0);
  EXPECT_TRUE(DoorSession.LocalMode);
  // Left as they were.
  EXPECT_EQ(CallerInfo.SecurityLevel, 20);
  EXPECT_EQ(DoorSession.CommType, 0);
  EXPECT_EQ(DoorSession.NodeNumber, 3);
}

TEST_F(LocalLoginTest, DrawsTheFramedPrompt) {
  MoveCursor(10, 10);
  ConsoleWrite("old text");
  ConsoleInjectKeys("Bob\r");
  LocalLogin();
  const std::string frame = "\xF9-" + std::string(74, '\xC4') + "-\xF9";
  EXPECT_EQ(Row(0), frame);
  EXPECT_EQ(Row(1), "  local login");
  EXPECT_EQ(Row(2), frame);
  EXPECT_EQ(Row(3), "");
  // The prompt ends right after the sysop's name; the input follows a colon
  // on the next line.
  EXPECT_EQ(Row(4), "enter your name (or <enter> for SysOp");
  EXPECT_EQ(Row(5), ":Bob");
  EXPECT_EQ(Row(9), "");  // the window was cleared first

  EXPECT_EQ(ScreenCell(0, 0).attr, 8);   // dark grey rule
  EXPECT_EQ(ScreenCell(2, 1).attr, 7);   // "l" of "local"
  EXPECT_EQ(ScreenCell(3, 1).attr, 15);  // "ocal"
  EXPECT_EQ(ScreenCell(0, 4).attr, 15);  // "e" of "enter"
  EXPECT_EQ(ScreenCell(1, 4).attr, 7);
  EXPECT_EQ(ScreenCell(0, 5).attr, 8);  // the colon, still dark grey
  EXPECT_EQ(ScreenCell(1, 5).attr, 7);  // the typed name in colour 7
}

// Without a terminal nobody can type: the sysop's name is taken at once and
// standard error (where a headless door's messages go) says so.  With keys
// to read there is no such line.
TEST_F(LocalLoginTest, WithoutAKeyboardTakesTheSysopsNameAtOnceAndSaysSo) {
  DoorSettings.SysopName = "Ann Example";
  DoorSettings.InactivityMinutes = 5;
  testing::internal::CaptureStderr();
  LocalLogin();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(CallerInfo.UserName, "Ann Example");
  EXPECT_NE(err.find("enter your name (or <enter> for Ann Example\n:\n"
                     "% no keyboard: logged in as Ann Example; the menu ends after 5 minutes "
                     "without a key\n"),
            std::string::npos)
      << err;

  ConsoleInjectKeys("Bob\r");
  testing::internal::CaptureStderr();
  LocalLogin();
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("no keyboard"), std::string::npos);
  EXPECT_EQ(CallerInfo.UserName, "Bob");
}

}  // namespace
