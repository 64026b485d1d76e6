#pragma once
// Inside platform/win32 only: what the cell console (cell_console.cpp)
// shares with the terminal's functions (terminal.cpp).
#include <windows.h>

namespace platform {

// The console's input mode put back at once, for a crash (see
// TerminalEmergencyRestore).
void CellConsoleEmergencyRestore();

// The console output the cell console draws on while it is open, else
// null.
HANDLE CellConsoleOutput();

// The console reported a change of its screen buffer's size among its
// input (noted by the cell console's key reading); taken by the check for
// a size change.
void NoteConsoleSizeEvent();
bool TakeConsoleSizeEvent();

}  // namespace platform
