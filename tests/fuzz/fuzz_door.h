#pragma once
// The door as the fuzz targets that drive it run it: headless (the console
// model only, keys only as injected, nothing on this terminal), on a
// recording telnet line that keeps every byte the door hands it.
//
//   extern "C" int LLVMFuzzerInitialize(int*, char***) {
//     StartDoorOnRecordingLine();
//     return 0;
//   }
//   ... FreshSession(); g_line.PushReceived(keys); DoorReadKey(); ...
#include "comm/dispatch.h"
#include "comm/line_kind.h"
#include "door/door_init.h"
#include "door/records.h"
#include "platform/clock.h"
#include "screen/console/model.h"
#include "screen/presenter/presenter.h"
#include "support/recording_comm.h"

// The door's line, installed by StartDoorOnRecordingLine.
inline RecordingComm g_line(false);

// For LLVMFuzzerInitialize: the headless console, g_line the active line.
inline void StartDoorOnRecordingLine() {
  ConsoleInit(true);
  CommInstallForTest(&g_line, kTelnetLine);
}

// Before each input: a caller's session as the door's start leaves it, with
// 60 minutes left and not a minute of them gone (on the test clock, which
// the target sets, no limit falls due while it runs), a blank screen, and
// the line up with nothing sent on it.
inline void FreshSession() {
  CallerInfo = TCallerInfo{};
  DoorSession = TDoorSession{};
  StoreDoorDefaults();
  CallerInfo.TimeLimit = 60;
  DoorSession.StartTime = platform::LocalTimeNow();
  DoorSession.LastKeyTime = platform::LocalTimeNow();
  DoorSession.LastShownMinutes = 60;
  ConsoleResetModel();
  g_line.ClearSent();
  g_line.SetCarrier(true);
}
