// The /? help screen: its texts, on the console and, headless, on standard
// error; the process ends with code 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/command_line.h"
#include "door/records.h"
#include "platform/exit_codes.h"
#include "platform/process.h"
#include "screen/console/model.h"
#include "screen/console/window.h"
#include "screen/presenter/presenter.h"
#include "support/command_line_params.h"
#include "support/death_text.h"

namespace {

void DumpScreenToStdErr() {
  std::string all;
  for (int row = 0; row < kScreenRows; ++row) all += ScreenRowText(row) + "\n";
  platform::WriteStdErr(all);
}

// The help as the console shows it, one screen row per line; only blanks
// may follow each text on its row.
std::string HelpPattern() {
  std::string usage = " usage: " + platform::ProgramFilePath() + " [{-/}][command][paramaters]";
  std::string escaped;
  for (char c : usage) {
    if (std::string("[]{}().*+?|^$\\").find(c) != std::string::npos) escaped += '\\';
    escaped += c;
  }
  return "\\[command line help\\] *\n *\n" + escaped +
         " *\n *\n note: both \"/\" and \"-\" will work as the command line prefix *\n *\n"
         " Paramaters: *\n *\n"
         "   /L               : local mode \\(no modem i/o\\) *\n"
         "   /N<node #>       : load node <node #> *\n"
         "   /P<path>         : specify drop file path *\n"
         "   /\\?               : this help screen *\n"
         "   /S               : caller on standard input/output *\n";
}

class CommandLineHelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DoorSettings = TDoorSettings{};
    DoorSession = TDoorSession{};
    ConsoleResetModel();
  }
};

TEST_F(CommandLineHelpTest, ShowsTheHelpOnTheConsoleAndEndsWithCode0) {
  SetCommandLineParams({"/?"});
  EXPECT_EXIT(
      {
        platform::RegisterExitProc(DumpScreenToStdErr);
        ParseCommandLine();
      },
      ::testing::ExitedWithCode(exitcode::Normal), HelpPattern());
}

TEST_F(CommandLineHelpTest, HelpWinsOverEarlierOptions) {
  SetCommandLineParams({"/L", "/N2", "-?", "/N9"});
  EXPECT_EXIT(
      {
        platform::RegisterExitProc(DumpScreenToStdErr);
        ParseCommandLine();
      },
      ::testing::ExitedWithCode(exitcode::Normal), "\\[command line help\\]");
}

TEST_F(CommandLineHelpTest, HelpColours) {
  SetCommandLineParams({"/?"});
  // Row 1 holds "[command line help]": brackets dark grey, "c" light green.
  EXPECT_EXIT(
      {
        platform::RegisterExitProc([] {
          std::string attrs;
          for (int col = 0; col < 3; ++col) attrs += std::to_string(ScreenCell(col, 1).attr) + ",";
          attrs += std::to_string(ScreenCell(1, 7).attr);  // "Paramaters" in colour 7
          platform::WriteStdErr("attrs=" + attrs + "\n");
        });
        ParseCommandLine();
      },
      ::testing::ExitedWithCode(0), "attrs=8,10,2,7\n");
}

TEST_F(CommandLineHelpTest, HeadlessHelpReachesStandardError) {
  SetCommandLineParams({"/?"});
  EXPECT_EXIT(
      {
        ConsoleInit(true);
        ParseCommandLine();
      },
      ::testing::ExitedWithCode(0),
      HoldsText({"usage: ", "Paramaters:", "/L               : local mode (no modem i/o)",
                 "/?               : this help screen",
                 "/S               : caller on standard input/output"}));
}

}  // namespace
