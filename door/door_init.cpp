#include "door/door_init.h"

#include "comm/dispatch.h"
#include "door/records.h"
#include "platform/process.h"
#include "screen/presenter/presenter.h"
#include "util/paths.h"

std::string ProgramDirectory() { return SplitPath(platform::ProgramFilePath()).dir; }

void StoreDoorDefaults() {
  DoorSettings = TDoorSettings{};
  DoorSettings.ConfigFileName = "DOOR.CFG";
  DoorSettings.DoorName = "Generic Door";
  DoorSettings.ChatSysopFg = 15;
  DoorSettings.ChatSysopBg = 0;
  DoorSettings.ChatUserFg = 7;
  DoorSettings.ChatUserBg = 0;
  DoorSettings.StatusBarBg = 1;
  DoorSettings.StatusBracketColour = 8;
  DoorSettings.StatusTextColour = 7;
  DoorSettings.StatusHighColour = 15;
  DoorSettings.StatusBarEnabled = true;
  DoorSettings.TimeUpText = std::string(kDefaultTimeUpText);
  DoorSettings.InactivityText = std::string(kDefaultInactivityText);
  DoorSettings.InactivityMinutes = 5;
  DoorSettings.KickText = std::string(kDefaultKickText);
  DoorSettings.SysopName = "SysOp";
  DoorSettings.BbsName = "BBS";
  DoorSession.StatusHelpShown = false;
  DoorSession.LineOpen = false;
}

namespace {

// The process cannot go on without its own directory (the configuration
// lives there): end as a run-time error does, with the system's error code.
[[noreturn]] void DirectoryFailure(const std::string& dir, int err) {
  ConsoleLogText("Runtime error " + std::to_string(err) + ": cannot change directory to " + dir +
                 "\r\n");
  platform::HaltProcess(err);
}

}  // namespace

void DoorInit() {
  platform::RegisterExitProc(DoorExit);
  StoreDoorDefaults();
  DoorSettings.ProgramDir = ProgramDirectory();
  DoorSettings.StartDir = platform::CurrentDirectory();
  int err = 0;
  if (!platform::ChangeDirectory(DoorSettings.ProgramDir, &err)) {
    DirectoryFailure(DoorSettings.ProgramDir, err);
  }
}

void DoorExit() {
  if (!DoorSession.LocalMode && DoorSession.LineOpen && ActiveComm != nullptr) {
    // Whatever the door queued for the caller (the last screen, the kick or
    // time-up text) goes out before the end while the caller is there.
    ActiveComm->DrainOutput(kExitDrainMs);
    // The board owns a door32.sys handle and standard input/output: their
    // threads are stopped and the line is left open.
    if (DoorSettings.DropType != DropDoor32 && !DoorSession.StdioRequested) {
      CommClose();
    } else {
      ActiveComm->PauseCom(false);
    }
  }
  int err = 0;
  if (!DoorSettings.StartDir.empty() && !platform::ChangeDirectory(DoorSettings.StartDir, &err)) {
    platform::SetExitCode(err);
  }
}
