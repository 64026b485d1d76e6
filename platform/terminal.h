#pragma once
// The sysop's terminal on standard input and output: its mode, reading what
// is typed without waiting, writing the picture, and its size.  On Windows
// the sysop's console keeps cells (cell_console.h): there is no mode to set
// and nothing to write or read here, but the size and its changes are the
// console window's.
#include <cstddef>

#include "platform/handle.h"

namespace platform {

// True when standard input and standard output are both terminals (on
// Windows: both the console).
bool TerminalIsInteractive();

// Save the mode of the terminal on standard input and switch it to raw
// input: no echo, no line editing, no output processing, reads that never
// wait.  Interrupt keys still raise their signals (Ctrl-C ends the door as
// it ends any program); the suspend key is switched off, since a stopped
// door would hold the caller's line.  False when the mode cannot be set.
bool TerminalEnterRawMode();

// Put the saved mode back (after the output written so far has gone out).
// Does nothing when no mode is saved; safe to call more than once.
void TerminalRestoreMode();

// For a fatal-signal handler: the saved mode back at once, colours reset,
// line wrap on, cursor shown.  Async-signal-safe; nothing when no mode is
// saved.
void TerminalEmergencyRestore();

// Write all of `data` to standard output.  False when the terminal is gone
// or will not take the bytes.
bool TerminalWrite(const char* data, std::size_t size);

// Read what has been typed so far without waiting: the number of bytes
// read, 0 when nothing waits, -1 when the keyboard is gone (end of input,
// hang-up).
long TerminalReadAvailable(char* buffer, std::size_t size);

// What becomes ready when a key is typed.
WaitHandle TerminalInputWaitable();

// The terminal's size in character cells.
struct TerminalSize {
  int columns = 0;
  int rows = 0;
};
// The size of the terminal on standard output now (on Windows: of the
// console's window, not its buffer); 0 x 0 when it cannot be told.
TerminalSize TerminalSizeNow();

// From now on every change of the terminal's size is noted and makes
// TerminalResizeWaitable ready, so the main thread's waits see it (wait.h).
// Safe to call more than once.
void TerminalWatchResize();
// True when the size changed since the last call; the note is taken.
bool TerminalTakeResize();
// Ready while a size change is noted; no handle before TerminalWatchResize,
// and none on Windows, where a console need not report a change of its
// window (the waits look at the size now and then, wait.h).
WaitHandle TerminalResizeWaitable();

}  // namespace platform
