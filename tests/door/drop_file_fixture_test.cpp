// Drop files as real boards write them: each must read as a person reading
// the file would expect.
#include <gtest/gtest.h>

#include <string>

#include "door/drop_file.h"
#include "door/records.h"

namespace {

class DropFileFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DoorSettings = TDoorSettings{};
    CallerInfo = TCallerInfo{};
    DoorSession = TDoorSession{};
    DoorSession.NodeNumber = 1;
  }
  // Reads the fixture of one folder through the normal lookup (upper-cased
  // name, case forgiven on disk).
  void Read(const std::string& folder, int kind) {
    DoorSettings.DropFilePath =
        std::string(DOOR_SOURCE_DIR) + "/tests/fixtures/dropfiles/" + folder + "/";
    ReadDropFile(kind);
  }
};

TEST_F(DropFileFixtureTest, LinuxBoardOnStandardIo) {
  Read("synchronet-linux-stdio", DropDoor32);
  EXPECT_EQ(DoorSession.CommType, 0);
  EXPECT_TRUE(DoorSession.LocalMode);
  EXPECT_EQ(DoorSession.CommPort, -1);
  EXPECT_EQ(DoorSession.BaudRate, 38400);
  EXPECT_EQ(DoorSession.DteRate, 38400);
  EXPECT_EQ(DoorSettings.BbsSoftware, "Synchronet BBS for Linux  Version 3.21d");
  EXPECT_EQ(CallerInfo.UserRecord, 1);
  EXPECT_EQ(CallerInfo.RealName, "Avery Quill");
  EXPECT_EQ(CallerInfo.UserName, "Avery Quill");
  EXPECT_EQ(CallerInfo.SecurityLevel, 99);
  EXPECT_EQ(CallerInfo.TimeLimit, 1440);
  EXPECT_EQ(DoorSession.NodeNumber, 1);
}

TEST_F(DropFileFixtureTest, TelnetSocketInALowerCaseFile) {
  Read("talisman-socket", DropDoor32);
  EXPECT_EQ(DoorSession.CommType, 2);
  EXPECT_FALSE(DoorSession.LocalMode);
  EXPECT_EQ(DoorSession.CommPort, 8);
  EXPECT_EQ(DoorSession.BaudRate, 38400);
  EXPECT_EQ(DoorSettings.BbsSoftware, "Talisman v0.37-dev");
  EXPECT_EQ(CallerInfo.UserRecord, 1);
  EXPECT_EQ(CallerInfo.RealName, "Morgan Reed");
  EXPECT_EQ(CallerInfo.UserName, "Zzzzrrr");
  EXPECT_EQ(CallerInfo.SecurityLevel, 100);
  EXPECT_EQ(CallerInfo.TimeLimit, 90);
  EXPECT_EQ(DoorSession.NodeNumber, 1);  // line 11's node 0 is not taken
}

TEST_F(DropFileFixtureTest, RemoteAccessLocalDoorSys) {
  Read("remoteaccess-local", DropDoorSys);
  EXPECT_EQ(DoorSession.CommPort, 0);
  EXPECT_TRUE(DoorSession.LocalMode);
  EXPECT_EQ(DoorSession.BaudRate, 0);
  EXPECT_EQ(DoorSession.NodeNumber, 1);
  EXPECT_EQ(DoorSession.DteRate, 0);
  EXPECT_EQ(CallerInfo.UserName, "Pat Rowan");
  EXPECT_EQ(CallerInfo.Location, "Lakeside           ON CAN");
  EXPECT_EQ(CallerInfo.PhoneNumber, "555-010-0101");
  EXPECT_EQ(CallerInfo.SecurityLevel, 65535);
  EXPECT_EQ(CallerInfo.TimeLimit, 599);
  EXPECT_EQ(CallerInfo.UserRecord, 0);
  EXPECT_EQ(CallerInfo.BirthDate, "07-09-72");
  EXPECT_EQ(CallerInfo.RealName, "");
}

TEST_F(DropFileFixtureTest, DoorSys1994Local) {
  Read("doorsys-1994-local", DropDoorSys);
  EXPECT_EQ(DoorSession.CommPort, 0);
  EXPECT_TRUE(DoorSession.LocalMode);
  EXPECT_EQ(DoorSession.NodeNumber, 2);
  EXPECT_EQ(CallerInfo.UserName, "CORPORAL KETTLE");
  EXPECT_EQ(CallerInfo.Location, "Media, PA");
  EXPECT_EQ(CallerInfo.PhoneNumber, "555 010-4648");
  EXPECT_EQ(CallerInfo.SecurityLevel, 255);
  EXPECT_EQ(CallerInfo.TimeLimit, 32756);
  EXPECT_EQ(CallerInfo.UserRecord, 1);
  EXPECT_EQ(CallerInfo.BirthDate, "10/05/78");
}

TEST_F(DropFileFixtureTest, RemoteAccessDorinfo) {
  DoorSession.NodeNumber = 3;  // no DORINFO3.DEF: DORINFO1.DEF stands in
  Read("remoteaccess-dorinfo", DropDorinfo);
  EXPECT_EQ(DoorSession.CommPort, 0);
  EXPECT_EQ(DoorSession.BaudRate, 0);
  EXPECT_TRUE(DoorSession.LocalMode);
  EXPECT_EQ(DoorSession.DteRate, 38400);
  EXPECT_EQ(CallerInfo.UserName, "PAT ROWAN");
  EXPECT_EQ(CallerInfo.Location, "LAKESIDE           ON CAN");
  EXPECT_EQ(CallerInfo.SecurityLevel, 65535);
  EXPECT_EQ(CallerInfo.TimeLimit, 599);
  EXPECT_EQ(DoorSession.NodeNumber, 3);
}

}  // namespace
