#include "support/door_fixture.h"

#include <cstdio>

#include "door/door_init.h"
#include "door/records.h"
#include "platform/process.h"
#include "support/console_picture.h"

void DoorTest::SetUp() {
  ResetScreenForTest();
  CallerInfo = TCallerInfo{};
  DoorSession = TDoorSession{};
  StoreDoorDefaults();
  DoorSession.NodeNumber = 1;
  CallerInfo.TimeLimit = 60;
  CallerInfo.UserName = "Test Caller";
  SetClock(12, 0, 0);
  DoorSession.StartTime = platform::LocalTimeNow();
  DoorSession.LastKeyTime = platform::LocalTimeNow();
  DoorSession.LastShownMinutes = 60;
  line.ClearSent();
}

namespace {
RecordingComm* g_dumpLine = nullptr;
}  // namespace

void DoorTest::TearDown() {
  platform::ClearTestClock();
  g_dumpLine = nullptr;  // the line it named is gone with the test
}

void DoorTest::SetClock(int hour, int minute, int second) {
  platform::SetTestClock({hour, minute, second, 0});
}

namespace {
void DumpSent() {
  if (g_dumpLine == nullptr) return;
  std::fprintf(stderr, "SENT[%s]%s", g_dumpLine->Sent().c_str(), ClockText().c_str());
  std::fflush(stderr);
}
}  // namespace

std::string ClockText() {
  const platform::ClockReading now = platform::LocalTimeNow();
  char text[32];
  std::snprintf(text, sizeof text, " CLOCK[%02d:%02d:%02d.%02d]", now.hour, now.minute, now.second,
                now.hundredths);
  return text;
}

void DumpSentAtExit(RecordingComm* line) {
  static bool registered = false;
  g_dumpLine = line;
  if (!registered) platform::RegisterExitProc(DumpSent);
  registered = true;
}
