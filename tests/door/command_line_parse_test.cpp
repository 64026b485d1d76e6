// The command line: options, node numbers, the drop-file directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/command_line.h"
#include "door/records.h"
#include "platform/files.h"
#include "support/command_line_params.h"

namespace {

// Hands `params` to the process's command line as main would, then parses.
void Parse(const std::vector<std::string>& params) {
  SetCommandLineParams(params);
  ParseCommandLine();
}

struct Case {
  std::vector<std::string> params;
  int node;
  bool local;
  bool stdio;
  std::string dropPath;
};

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DoorSettings = TDoorSettings{};
    DoorSession = TDoorSession{};
    DoorSettings.DropFilePath = "/bbs/node1/";  // as the configuration left it
  }
};

TEST_F(CommandLineTest, ReadsTheOptions) {
  const std::string longDir = "/SRV/" + std::string(100, 'X') + "/NODE1";
  // The system's own, appended where /P ends in neither separator.
  const std::string kSep(1, platform::PathSeparator());
  const Case cases[] = {
      {{}, 1, false, false, "/bbs/node1/"},
      {{"/N3"}, 3, false, false, "/bbs/node1/"},
      {{"/n3"}, 3, false, false, "/bbs/node1/"},
      {{"-N3"}, 3, false, false, "/bbs/node1/"},
      {{"/N0"}, 1, false, false, "/bbs/node1/"},
      {{"/N"}, 1, false, false, "/bbs/node1/"},
      {{"/N257"}, 1, false, false, "/bbs/node1/"},
      {{"/N256"}, 1, false, false, "/bbs/node1/"},
      {{"/N300"}, 44, false, false, "/bbs/node1/"},
      {{"/N-1"}, 255, false, false, "/bbs/node1/"},
      {{"/N$1f"}, 31, false, false, "/bbs/node1/"},
      {{"/N3x"}, 1, false, false, "/bbs/node1/"},
      {{"/N0", "/N5"}, 5, false, false, "/bbs/node1/"},
      {{"/N5", "/N0"}, 1, false, false, "/bbs/node1/"},
      {{"/L"}, 1, true, false, "/bbs/node1/"},
      {{"-l"}, 1, true, false, "/bbs/node1/"},
      {{"/LOCAL"}, 1, true, false, "/bbs/node1/"},
      {{"/L/N2"}, 1, true, false, "/bbs/node1/"},
      {{"/S"}, 1, false, true, "/bbs/node1/"},
      {{"-s", "/N4"}, 4, false, true, "/bbs/node1/"},
      {{"/X"}, 1, false, false, "/bbs/node1/"},
      {{"LOCAL"}, 1, false, false, "/bbs/node1/"},
      {{"N3"}, 1, false, false, "/bbs/node1/"},
      {{"/"}, 1, false, false, "/bbs/node1/"},
      {{"-"}, 1, false, false, "/bbs/node1/"},
      {{""}, 1, false, false, "/bbs/node1/"},
      {{"-PC:\\DOORS\\DROP\\"}, 1, false, false, "C:\\DOORS\\DROP\\"},
      {{"-p/home/bbs/node2"}, 1, false, false, "/home/bbs/node2" + kSep},
      {{"/P/home/Bbs/node2/"}, 1, false, false, "/home/Bbs/node2/"},
      {{"/P"}, 1, false, false, kSep},
      {{"/P" + longDir}, 1, false, false, longDir + kSep},
      {{"/P/a", "/P/b"}, 1, false, false, "/b" + kSep},
      {{"/L", "/N2", "/P/x", "/S"}, 2, true, true, "/x" + kSep},
  };
  for (const Case& c : cases) {
    DoorSettings.DropFilePath = "/bbs/node1/";
    DoorSession = TDoorSession{};
    Parse(c.params);
    std::string what = c.params.empty() ? "(none)" : c.params.front();
    EXPECT_EQ(DoorSession.NodeNumber, c.node) << what;
    EXPECT_EQ(DoorSession.LocalRequested, c.local) << what;
    EXPECT_EQ(DoorSession.StdioRequested, c.stdio) << what;
    EXPECT_EQ(StdioOptionGiven(), c.stdio) << what;  // the early look agrees
    EXPECT_EQ(DoorSettings.DropFilePath, c.dropPath) << what;
  }
}

TEST_F(CommandLineTest, ClearsLocalModeAndAppendsTheSeparator) {
  DoorSession.LocalMode = true;
  DoorSession.LocalRequested = true;
  DoorSettings.DropFilePath = "/bbs/node1";
  Parse({"/N2"});
  EXPECT_FALSE(DoorSession.LocalMode);
  EXPECT_FALSE(DoorSession.LocalRequested);
  EXPECT_EQ(DoorSettings.DropFilePath, std::string("/bbs/node1") + platform::PathSeparator());
}

TEST_F(CommandLineTest, LooksAtTheFirst15ParametersOnly) {
  std::vector<std::string> params(kMaxCommandParams - 1, "/X");
  params.push_back("/L");
  Parse(params);
  EXPECT_TRUE(DoorSession.LocalRequested);

  params.insert(params.begin(), "/X");  // /L is now the 16th
  Parse(params);
  EXPECT_FALSE(DoorSession.LocalRequested);
}

// Hands `params` to the process's command line and asks about /V.
bool AsksForVersion(const std::vector<std::string>& params) {
  SetCommandLineParams(params);
  return VersionRequested();
}

TEST_F(CommandLineTest, VersionIsAskedByVAnywhereBeforeHelp) {
  struct VersionCase {
    std::vector<std::string> params;
    bool version;
  };
  const VersionCase cases[] = {
      {{"/V"}, true},        {{"-v"}, true},
      {{"/VERSION"}, true},  {{"/L", "/V"}, true},
      {{"/V", "/?"}, true},  {{"/?", "/V"}, false},
      {{"V"}, false},        {{"/"}, false},
      {{}, false},           {{"/L", "/N2"}, false},
      {{"/PV"}, false},      {{"/X", "-V"}, true},
      {{"--version"}, true}, {{"--help", "/V"}, false},
      {{"-h", "/V"}, false}, {{"--verbose"}, false},
  };
  for (const VersionCase& c : cases) {
    std::string what;
    for (const std::string& p : c.params) what += p + " ";
    EXPECT_EQ(AsksForVersion(c.params), c.version) << what;
  }
  std::vector<std::string> params(kMaxCommandParams, "/X");
  params.push_back("/V");  // the 16th is not looked at
  EXPECT_FALSE(AsksForVersion(params));
}

// /I sets the inactivity time-out (the default stays 5 minutes); /G is
// taken before the start-up and left alone here, in the case it was given.
TEST_F(CommandLineTest, InactivityMinutesAndTheCallLog) {
  DoorSettings.InactivityMinutes = 5;
  Parse({"/N2"});
  EXPECT_EQ(DoorSettings.InactivityMinutes, 5);
  for (const auto& [given, minutes] : std::vector<std::pair<std::string, int>>{
           {"/I1", 1}, {"/i10", 10}, {"-I60", 60}, {"/I$0A", 10}}) {
    Parse({given});
    EXPECT_EQ(DoorSettings.InactivityMinutes, minutes) << given;
  }
  SetCommandLineParams({"/G/var/log/Calls.log", "/N2", "-gnode.log"});
  EXPECT_EQ(CallLogOption(), "node.log");
  SetCommandLineParams({"/G/var/log/Calls.log"});
  EXPECT_EQ(CallLogOption(), "/var/log/Calls.log");
  Parse({"/G/var/log/Calls.log"});
  EXPECT_EQ(DoorSettings.DropFilePath, "/bbs/node1/");
  SetCommandLineParams({"/N2"});
  EXPECT_EQ(CallLogOption(), "");
  // The node and /L as the command line gives them, before it is applied.
  SetCommandLineParams({"/N7", "/L"});
  EXPECT_EQ(NodeFromCommandLine(), 7);
  EXPECT_TRUE(LocalOptionGiven());
  SetCommandLineParams({"/N0"});
  EXPECT_EQ(NodeFromCommandLine(), 1);
  EXPECT_FALSE(LocalOptionGiven());
}

TEST_F(CommandLineTest, NodeValueIsCutWithTheParameter) {
  // Parameters are looked at as their first 35 characters.
  Parse({"/N" + std::string(32, '0') + "7"});
  EXPECT_EQ(DoorSession.NodeNumber, 7);
  Parse({"/N" + std::string(33, '0') + "7"});
  EXPECT_EQ(DoorSession.NodeNumber, 1);
}

// /A offers the automatic terminal report; without it the menu is as
// it always was.
TEST_F(CommandLineTest, AOffersTheTerminalReport) {
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{}, false},           {{"/A"}, true}, {{"-a"}, true},       {{"/AUTO"}, true},
      {{"/N2", "/A"}, true}, {{"A"}, false}, {{"/L", "/A"}, true}, {{"/X", "/N2"}, false},
  };
  for (const auto& [params, offered] : cases) {
    DoorSession = TDoorSession{};
    Parse(params);
    EXPECT_EQ(DoorSession.ReportOffered, offered) << (params.empty() ? "(none)" : params.back());
  }
}

}  // namespace
