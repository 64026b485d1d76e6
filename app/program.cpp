#include "app/program.h"

#include "app/menu.h"
#include "comm/dispatch.h"
#include "door/call_log.h"
#include "door/command_line.h"
#include "door/door_init.h"
#include "door/records.h"
#include "door/startup.h"
#include "platform/exit_codes.h"
#include "platform/process.h"
#include "screen/console/model.h"
#include "screen/presenter/presenter.h"

int ProgramMain(int argc, char** argv) {
  platform::SetCommandLine(argc, argv);
  if (VersionRequested()) ShowVersion();
  platform::InstallSignalHandlers();
  // The call log's writer is the first exit procedure, so that it runs last,
  // with the exit code final.
  CallLogInit();
  // With the caller on standard input/output the console is headless
  // before anything could be drawn there.
  ConsoleInit(StdioOptionGiven());
  // Nobody watches a headless console: door output then only moves what
  // the door reads (attribute, cursor), which is most of its cost spared.
  ConsoleKeepPicture(!ConsoleIsHeadless());
  CommUnitInit();
  DoorInit();

  DoorSettings.ConfigFileName = "ansi.cfg";
  DoorSettings.DoorName = "\xFA ANSI \xFA";
  DoorStartup();
  MainMenu();
  NoteCallOutcome(CallOutcome::Quit);
  platform::HaltProcess(exitcode::Normal);
}
