// The door's records at start, and the directory round trip of init and exit.
#include "door/door_init.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "door/records.h"
#include "platform/process.h"
#include "support/death_text.h"

namespace {

TEST(DoorInitTest, DefaultsWithNothingElseApplied) {
  StoreDoorDefaults();
  EXPECT_EQ(DoorSettings.ConfigFileName, "DOOR.CFG");
  EXPECT_EQ(DoorSettings.DoorName, "Generic Door");
  EXPECT_EQ(DoorSettings.BbsName, "BBS");
  EXPECT_EQ(DoorSettings.SysopName, "SysOp");
  EXPECT_EQ(DoorSettings.InactivityMinutes, 5);
  EXPECT_TRUE(DoorSettings.StatusBarEnabled);
  EXPECT_EQ(DoorSettings.ChatSysopFg, 15);
  EXPECT_EQ(DoorSettings.ChatUserFg, 7);
  EXPECT_EQ(DoorSettings.StatusBarBg, 1);
  EXPECT_EQ(DoorSettings.StatusBracketColour, 8);
  EXPECT_EQ(DoorSettings.StatusTextColour, 7);
  EXPECT_EQ(DoorSettings.StatusHighColour, 15);
  EXPECT_EQ(DoorSettings.TimeUpText, "|07S|15orry, time's up!  |07R|15eturning to BBS ...");
  EXPECT_EQ(DoorSettings.InactivityText,
            "|07% |02i|10nactivity |02t|10imeout, returning to bbs ...");
  EXPECT_EQ(DoorSettings.KickText, "|08% |07returning to bbs |08%");
  EXPECT_EQ(DoorSettings.DropType, 0);
  EXPECT_EQ(DoorSettings.DropFilePath, "");
}

TEST(DoorInitTest, TextsAreCutNeverRefused) {
  std::string field;
  StoreText(field, std::string(35, 's'), cap::SysopName);
  EXPECT_EQ(field, std::string(30, 's'));
  StoreText(field, std::string(45, 'b'), cap::BbsName);
  EXPECT_EQ(field, std::string(40, 'b'));
}

void PrintDirectory() {
  std::fprintf(stderr, "CWD[%s]", platform::CurrentDirectory().c_str());
  std::fflush(stderr);
}

TEST(DoorInitTest, RunsInItsOwnDirectoryAndReturnsToTheStartDirectoryAtExit) {
  // The start directory as the platform spells it once the door is in it.
  const std::string before = platform::CurrentDirectory();
  ASSERT_TRUE(platform::ChangeDirectory(std::filesystem::temp_directory_path().string(), nullptr));
  const std::string start = platform::CurrentDirectory();
  ASSERT_TRUE(platform::ChangeDirectory(before, nullptr));
  EXPECT_EXIT(
      {
        platform::RegisterExitProc(PrintDirectory);  // runs after DoorExit
        if (!platform::ChangeDirectory(start, nullptr)) std::_Exit(3);
        DoorInit();
        // Its own directory holds this test program.
        if (!std::filesystem::exists("test_door") && !std::filesystem::exists("test_door.exe")) {
          std::_Exit(4);
        }
        if (DoorSettings.ProgramDir != platform::CurrentDirectory()) std::_Exit(5);
        if (DoorSettings.StartDir != start) std::_Exit(6);
        platform::HaltProcess(0);
      },
      ::testing::ExitedWithCode(0), HoldsText({"CWD[" + start + "]"}));
}

TEST(DoorInitTest, ExitCodeOfAFailedReturnIsTheSystemsErrorNumber) {
  EXPECT_EXIT(
      {
        std::filesystem::create_directories("/tmp/door-init-gone");
        if (!platform::ChangeDirectory("/tmp/door-init-gone", nullptr)) std::_Exit(3);
        DoorInit();
        std::filesystem::remove("/tmp/door-init-gone");
        platform::HaltProcess(69);
      },
      ::testing::ExitedWithCode(2), "");  // ENOENT
}

}  // namespace
