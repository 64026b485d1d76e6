// Windows has no byte-stream terminal for the sysop: its console keeps
// cells and is driven through cell_console.h.  Here the terminal is never
// there, so the presenter takes the console or runs headless.
#include "platform/terminal.h"
#include "platform/win32/console_restore.h"

namespace platform {

bool TerminalIsInteractive() { return false; }

bool TerminalEnterRawMode() { return false; }

void TerminalRestoreMode() {}

void TerminalEmergencyRestore() { CellConsoleEmergencyRestore(); }

bool TerminalWrite(const char*, std::size_t) { return false; }

long TerminalReadAvailable(char*, std::size_t) { return -1; }

WaitHandle TerminalInputWaitable() { return WaitHandle(); }

TerminalSize TerminalSizeNow() { return TerminalSize{}; }

void TerminalWatchResize() {}

bool TerminalTakeResize() { return false; }

WaitHandle TerminalResizeWaitable() { return WaitHandle(); }

}  // namespace platform
