#include "app/program.h"

#include <string>

#include "app/menu.h"
#include "comm/dispatch.h"
#include "door/command_line.h"
#include "door/door_init.h"
#include "door/records.h"
#include "door/startup.h"
#include "platform/process.h"
#include "screen/presenter.h"

namespace {

// /S puts the caller on standard input/output, so the console must be
// headless before anything could be drawn there; the full command line is
// read later, after the configuration file.
bool StdioRequestedOnCommandLine() {
  const auto& params = platform::CommandLineParams();
  for (std::size_t i = 0; i < params.size() && i < kMaxCommandParams; ++i) {
    const std::string& p = params[i];
    if (p.size() >= 2 && (p[0] == '/' || p[0] == '-') && (p[1] == 'S' || p[1] == 's')) return true;
  }
  return false;
}

}  // namespace

int ProgramMain(int argc, char** argv) {
  platform::SetCommandLine(argc, argv);
  platform::InstallSignalHandlers();
  ConsoleInit(StdioRequestedOnCommandLine());
  CommUnitInit();
  DoorInit();

  DoorSettings.ConfigFileName = "ansi.cfg";
  DoorSettings.DoorName = "\xFA ANSI \xFA";
  DoorStartup();
  MainMenu();
  platform::HaltProcess(exitcode::Normal);
}
