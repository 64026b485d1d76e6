// The configuration file: the line rules as tables, the store into the
// records, and the three start-up endings with their messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "door/config_file.h"
#include "door/records.h"
#include "platform/exit_codes.h"
#include "platform/files.h"
#include "platform/process.h"
#include "screen/console/model.h"
#include "screen/console/window.h"
#include "support/death_text.h"
#include "util/files.h"

namespace {

namespace fs = std::filesystem;

// Every ending path shows its message on the console model; the dump lets
// the death test read it from the child's standard error.
void DumpScreenToStdErr() {
  std::string all;
  for (int row = 0; row < kScreenRows; ++row) all += ScreenRowText(row);
  platform::WriteStdErr(all);
}

ConfigParse Parse(const std::string& bytes) {
  TextFile file(bytes);
  return ParseConfigText(file);
}

struct FaultCase {
  std::string what;
  std::string bytes;
  ConfigFault fault;
  int dropType;  // when fault is None
};

TEST(ParseConfigText, TellsGoodFilesFromBadOnes) {
  const FaultCase cases[] = {
      {"four lines", "3\n/bbs/node1\nSysop\nBoard\n", ConfigFault::None, 3},
      {"no final line end", "1\n/d\nS\nB", ConfigFault::None, 1},
      {"empty fourth line", "2\n/d\nS\n\n", ConfigFault::None, 2},
      {"CR LF", "4\r\n/d\r\nS\r\nB\r\n", ConfigFault::None, 4},
      {"fifth line ignored", "3\n/d\nS\nB\n9\nmore\n", ConfigFault::None, 3},
      {"leading spaces on line 1", "  3\n/d\nS\nB\n", ConfigFault::None, 3},
      {"sign on line 1", "+3\n/d\nS\nB\n", ConfigFault::None, 3},
      {"three lines", "3\n/d\nS\n", ConfigFault::TooFewLines, 0},
      {"three lines, no line end", "3\n/d\nS", ConfigFault::TooFewLines, 0},
      {"empty file", "", ConfigFault::TooFewLines, 0},
      {"0x1A in line 3",
       "3\n/d\nS\x1A"
       "B\nC\n",
       ConfigFault::TooFewLines, 0},
      {"0x1A at the start",
       "\x1A"
       "3\n/d\nS\nB\n",
       ConfigFault::TooFewLines, 0},
      {"CR-only line ends", "3\r/d\rS\rB\r", ConfigFault::TooFewLines, 0},
      {"kind 0", "0\n/d\nS\nB\n", ConfigFault::BadDropType, 0},
      {"kind 5", "5\n/d\nS\nB\n", ConfigFault::BadDropType, 0},
      {"kind x", "x\n/d\nS\nB\n", ConfigFault::BadDropType, 0},
      {"kind empty", "\n/d\nS\nB\n", ConfigFault::BadDropType, 0},
      {"kind with trailing space", "3 \n/d\nS\nB\n", ConfigFault::BadDropType, 0},
      {"kind -1", "-1\n/d\nS\nB\n", ConfigFault::BadDropType, 0},
      {"kind overflowing", "99999999999999999999\n/d\nS\nB\n", ConfigFault::BadDropType, 0},
      {"kind 3 followed by 60 spaces", "3" + std::string(60, ' ') + "\n/d\nS\nB\n",
       ConfigFault::BadDropType, 0},
      {"kind with a NUL", std::string("3\0\n/d\nS\nB\n", 11), ConfigFault::BadDropType, 0},
  };
  for (const FaultCase& c : cases) {
    ConfigParse parsed = Parse(c.bytes);
    EXPECT_EQ(parsed.fault, c.fault) << c.what;
    if (c.fault == ConfigFault::None) { EXPECT_EQ(parsed.dropType, c.dropType) << c.what; }
  }
}

struct LinesCase {
  std::string what;
  std::string bytes;
  std::string dir, sysop, board;
};

TEST(ParseConfigText, TakesTheLinesAsTheyStand) {
  const std::string longDir = "/srv/" + std::string(120, 'd') + "/node1";
  // The system's own, appended where the line ends in neither separator.
  const std::string sep(1, platform::PathSeparator());
  const LinesCase cases[] = {
      {"directory without separator", "3\n/bbs/drop\nS\nB\n", "/bbs/drop" + sep, "S", "B"},
      {"directory with separator", "3\n/bbs/drop/\nS\nB\n", "/bbs/drop/", "S", "B"},
      {"backslash left as it is", "3\nC:\\DROP\\\nS\nB\n", "C:\\DROP\\", "S", "B"},
      {"empty directory", "3\n\nS\nB\n", sep, "S", "B"},
      {"long directory kept whole", "3\n" + longDir + "\nS\nB\n", longDir + sep, "S", "B"},
      {"spaces kept", "3\n /d \n  Ann  \n Board \n", " /d " + sep, "  Ann  ", " Board "},
      {"CR LF removed", "3\r\n/d\r\nAnn\r\nBoard\r\n", "/d" + sep, "Ann", "Board"},
      {"semicolon is no comment", "3\n/d\n; sysop\n# board\n", "/d" + sep, "; sysop", "# board"},
      {"line cut at 60", "3\n/d\n" + std::string(100, 's') + "\n" + std::string(70, 'b') + "\n",
       "/d" + sep, std::string(60, 's'), std::string(60, 'b')},
      {"binary bytes", std::string("3\n/d\nA\0\xFF\x01\nB\x7F\n", 13), "/d" + sep,
       std::string("A\0\xFF\x01", 4), "B\x7F"},
  };
  for (const LinesCase& c : cases) {
    ConfigParse parsed = Parse(c.bytes);
    ASSERT_EQ(parsed.fault, ConfigFault::None) << c.what;
    EXPECT_EQ(parsed.lines.DropKind, "3") << c.what;
    EXPECT_EQ(parsed.lines.DropDir, c.dir) << c.what;
    EXPECT_EQ(parsed.lines.SysopName, c.sysop) << c.what;
    EXPECT_EQ(parsed.lines.BbsName, c.board) << c.what;
  }
}

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DoorSettings = TDoorSettings{};
    ConsoleResetModel();
    dir_ = fs::path(DOOR_BINARY_DIR) / "h4-tmp" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    DoorSettings.ConfigFileName = (dir_ / "ansi.cfg").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  void WriteConfig(const std::string& bytes) {
    std::ofstream(DoorSettings.ConfigFileName, std::ios::binary) << bytes;
  }

  fs::path dir_;
};

TEST_F(ConfigFileTest, StoresTheFieldsWithTheirCapacities) {
  const std::string sysop(40, 'S');
  const std::string board(50, 'B');
  WriteConfig("4\r\n/home/bbs/node1\r\n" + sysop + "\r\n" + board + "\r\n");
  ConfigLines lines = ReadConfigFile();
  EXPECT_EQ(DoorSettings.DropType, DropDoor32);
  const std::string dir = std::string("/home/bbs/node1") + platform::PathSeparator();
  EXPECT_EQ(DoorSettings.DropFilePath, dir);
  EXPECT_EQ(DoorSettings.SysopName, std::string(30, 'S'));
  EXPECT_EQ(DoorSettings.BbsName, std::string(40, 'B'));
  EXPECT_EQ(lines.DropKind, "4");
  EXPECT_EQ(lines.DropDir, dir);
  EXPECT_EQ(lines.SysopName, sysop);
  EXPECT_EQ(lines.BbsName, board);
}

TEST_F(ConfigFileTest, ReadsTheSampleConfiguration) {
  fs::copy_file(fs::path(DOOR_SOURCE_DIR) / "sample" / "ansi.cfg", DoorSettings.ConfigFileName);
  ReadConfigFile();
  EXPECT_EQ(DoorSettings.DropType, DropDoor32);
  EXPECT_EQ(DoorSettings.DropFilePath, std::string("/home/bbs/node1") + platform::PathSeparator());
  EXPECT_EQ(DoorSettings.SysopName, "SysOp");
  EXPECT_EQ(DoorSettings.BbsName, "The Test BBS");
}

TEST_F(ConfigFileTest, MissingFileEndsWithCode1) {
  const std::string name = DoorSettings.ConfigFileName;
  EXPECT_EXIT(
      {
        platform::RegisterExitProc(DumpScreenToStdErr);
        ReadConfigFile();
      },
      ::testing::ExitedWithCode(exitcode::ConfigMissing),
      HoldsText({"% unable to find " + name + "!"}));
}

TEST_F(ConfigFileTest, BadFilesEndWithCode2AndTheirMessage) {
  struct Case {
    std::string bytes, message;
  };
  const std::string tooFew = "% not enough lines in \\.cfg file!  read the docs!";
  const std::string badType = "% invalid drop file type on line 1 of config file!";
  const Case cases[] = {
      {"3\n/d\nSysop\n", tooFew},  {"", tooFew},
      {"0\n/d\nS\nB\n", badType},  {"5\n/d\nS\nB\n", badType},
      {"x\n/d\nS\nB\n", badType},  {"\n/d\nS\nB\n", badType},
      {"3 \n/d\nS\nB\n", badType},
  };
  for (const Case& c : cases) {
    WriteConfig(c.bytes);
    EXPECT_EXIT(
        {
          platform::RegisterExitProc(DumpScreenToStdErr);
          ReadConfigFile();
        },
        ::testing::ExitedWithCode(exitcode::ConfigBad), c.message)
        << "file '" << c.bytes << "'";
  }
}

}  // namespace
