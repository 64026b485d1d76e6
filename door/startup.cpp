#include "door/startup.h"

#include "door/call_log.h"
#include "door/command_line.h"
#include "door/config_file.h"
#include "door/drop_file.h"
#include "door/io/status_bar.h"
#include "door/line_startup.h"
#include "door/local_login.h"
#include "door/records.h"
#include "screen/console/write.h"
#include "util/door_clock.h"
#include "util/strings.h"

void DoorStartup() {
  // The time the sysop spends at the login counts as session time.
  DoorSession.StartTime = LocalTime();
  DoorSession.LastKeyTime = LocalTime();
  DoorSession.LastShownMinutes = TimeLeft();
  // Before anything can fail, so that every end of the call is logged.
  TakeCallLogOption();
  ConfigLines config = ReadConfigFile();
  ParseCommandLine();
  if (!DoorSession.LocalRequested) {
    ReadDropFile(TextToNumber(config.DropKind));
    // With the caller on standard input/output the drop file's line fields
    // neither choose the line nor make the session local.
    if (DoorSession.StdioRequested) DoorSession.LocalMode = false;
  } else {
    LocalLogin();
  }
  if (!DoorSession.LocalMode) OpenLine();
  ClearWindow();
  if (DoorSettings.StatusBarEnabled) DrawStatusBar();
}
