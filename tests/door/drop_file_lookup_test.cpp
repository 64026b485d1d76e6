// Finding the drop file: node-numbered names, the DORINFO1.DEF stand-in,
// letter case on disk, and the ending when the file is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "door/drop_file.h"
#include "door/records.h"
#include "platform/exit_codes.h"
#include "platform/process.h"
#include "screen/console/model.h"
#include "screen/console/window.h"
#include "support/death_text.h"
#include "util/strings.h"

namespace {

namespace fs = std::filesystem;

void DumpScreenToStdErr() {
  std::string all;
  for (int row = 0; row < kScreenRows; ++row) all += ScreenRowText(row);
  platform::WriteStdErr(all);
}

class DropFileLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DoorSettings = TDoorSettings{};
    CallerInfo = TCallerInfo{};
    DoorSession = TDoorSession{};
    DoorSession.NodeNumber = 1;
    ConsoleResetModel();
    dir_ = fs::path(DOOR_BINARY_DIR) / "h4-tmp" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    DoorSettings.DropFilePath = dir_.string() + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A DORINFO file whose first name tells which file was read.
  void WriteDorinfo(const std::string& name, const std::string& firstName) {
    std::ofstream(dir_ / name, std::ios::binary)
        << "BOARD\r\nSYS\r\nOP\r\nCOM1\r\n9600 BAUD,N,8,1\r\n0\r\n"
        << firstName << "\r\n\r\nHERE\r\n0\r\n10\r\n30\r\n";
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  fs::path dir_;
};

TEST_F(DropFileLookupTest, DorinfoOfTheNodeComesFirst) {
  DoorSession.NodeNumber = 2;
  WriteDorinfo("DORINFO1.DEF", "ONE");
  WriteDorinfo("DORINFO2.DEF", "TWO");
  ReadDropFile(DropDorinfo);
  EXPECT_EQ(CallerInfo.UserName, "TWO");
}

TEST_F(DropFileLookupTest, Dorinfo1StandsInForAMissingNodeFile) {
  DoorSession.NodeNumber = 2;
  WriteDorinfo("dorinfo1.def", "ONE");
  ReadDropFile(DropDorinfo);
  EXPECT_EQ(CallerInfo.UserName, "ONE");
  EXPECT_EQ(DoorSession.CommPort, 1);
  EXPECT_EQ(DoorSession.BaudRate, 9600);
}

TEST_F(DropFileLookupTest, NamesCarryTheNodeAndForgiveCaseOnDisk) {
  DoorSession.NodeNumber = 12;
  Write("quarn12.sys", "5\nZed\n");
  ReadDropFile(DropQuarn);
  EXPECT_EQ(CallerInfo.UserRecord, 5);
  EXPECT_EQ(CallerInfo.UserName, "Zed");

  Write("door32.sys", "2\n412\n38400\nSoft\n1\nReal\nUser\n10\n20\n");
  ReadDropFile(DropDoor32);
  EXPECT_EQ(DoorSession.CommPort, 412);
  EXPECT_EQ(CallerInfo.UserName, "User");
  EXPECT_EQ(DoorSession.NodeNumber, 12);  // door32.sys names no node

  Write("Door.Sys", "COM1:\n2400\n\n4\n");
  ReadDropFile(DropDoorSys);
  EXPECT_EQ(DoorSession.NodeNumber, 4);
  EXPECT_EQ(DoorSession.BaudRate, 2400);
}

TEST_F(DropFileLookupTest, KindOutsideTheTableReadsNothing) {
  Write("DOOR32.SYS", "2\n412\n");
  ReadDropFile(0);
  ReadDropFile(5);
  EXPECT_EQ(DoorSession.CommPort, 0);
  EXPECT_FALSE(DoorSession.LocalMode);
}

// The message shows the directory as configured, not upper-cased.
TEST_F(DropFileLookupTest, MissingFileEndsWithCode4AndItsName) {
  DoorSettings.DropFilePath = dir_.string() + "/Node/";
  struct Case {
    int kind, node;
    std::string named;
  };
  const Case cases[] = {
      {DropQuarn, 3, "QUARN3.SYS"},
      {DropDorinfo, 2, "DORINFO2.DEF"},  // the per-node name, though DORINFO1.DEF was tried
      {DropDoorSys, 1, "DOOR.SYS"},
      {DropDoor32, 1, "DOOR32.SYS"},
  };
  for (const Case& c : cases) {
    DoorSession.NodeNumber = static_cast<std::uint8_t>(c.node);
    EXPECT_EXIT(
        {
          platform::RegisterExitProc(DumpScreenToStdErr);
          ReadDropFile(c.kind);
        },
        ::testing::ExitedWithCode(exitcode::DropFileMissing),
        HoldsText({"% unable to find " + dir_.string() + "/Node/" + c.named + "\n"}))
        << c.named;
  }
}

}  // namespace
