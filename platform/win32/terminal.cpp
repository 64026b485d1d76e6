// Windows has no byte-stream terminal for the sysop: its console keeps
// cells and is driven through cell_console.h, so the terminal's mode, reads
// and writes are never there here.  What the terminal's functions do give
// is the console itself: whether the process runs in one, and the size of
// its window, which the picture is laid out for as on a POSIX terminal.
//
// A console reports a change of its buffer's size among its input, but a
// change of the window alone (a window with lines to scroll back made
// taller) it does not report at all: the size is looked at again whenever
// a size change is asked for, and the main thread's waits ask whenever
// they start or wake (wait.cpp).
#include <windows.h>

#include "platform/terminal.h"
#include "platform/win32/console_shared.h"

namespace platform {
namespace {

bool g_watching = false;
TerminalSize g_known;

// The console the sysop sees: the one the cell console draws on, else this
// process's standard output when it is a console.
HANDLE ConsoleOutput() {
  const HANDLE drawn = CellConsoleOutput();
  return drawn != nullptr ? drawn : GetStdHandle(STD_OUTPUT_HANDLE);
}

bool Same(const TerminalSize& a, const TerminalSize& b) {
  return a.columns == b.columns && a.rows == b.rows;
}

}  // namespace

bool TerminalIsInteractive() {
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
         GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info);
}

bool TerminalEnterRawMode() { return false; }

void TerminalRestoreMode() {}

void TerminalEmergencyRestore() { CellConsoleEmergencyRestore(); }

bool TerminalWrite(const char*, std::size_t) { return false; }

long TerminalReadAvailable(char*, std::size_t) { return -1; }

WaitHandle TerminalInputWaitable() { return WaitHandle(); }

// The console's window, not its buffer: what the sysop sees of it.
TerminalSize TerminalSizeNow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  const HANDLE out = ConsoleOutput();
  if (out == nullptr || out == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(out, &info)) {
    return TerminalSize{};
  }
  return TerminalSize{info.srWindow.Right - info.srWindow.Left + 1,
                      info.srWindow.Bottom - info.srWindow.Top + 1};
}

void TerminalWatchResize() {
  if (g_watching) return;
  g_watching = true;
  g_known = TerminalSizeNow();
  TakeConsoleSizeEvent();
}

// A buffer whose size changed counts even when the window kept its own:
// the console may have moved what it shows.
bool TerminalTakeResize() {
  if (!g_watching) return false;
  const bool reported = TakeConsoleSizeEvent();
  const TerminalSize now = TerminalSizeNow();
  const bool changed = reported || !Same(now, g_known);
  g_known = now;
  return changed;
}

// Nothing becomes ready for a change of the window alone; the waits look.
WaitHandle TerminalResizeWaitable() { return WaitHandle(); }

}  // namespace platform
