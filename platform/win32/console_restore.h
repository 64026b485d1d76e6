#pragma once
// Inside platform/win32 only: the console's input mode put back at once, for
// a crash (see TerminalEmergencyRestore).

namespace platform {

void CellConsoleEmergencyRestore();

}  // namespace platform
