#pragma once
// The door's exit codes, as the board that started it reads them (the
// README's table says when each comes): the door ends with one of these or,
// for a signal N, with 128 + N (process.h); doorserve words them in its
// call log.
namespace exitcode {
constexpr int Normal = 0;           // normal end: the menu quit, a limit, the sysop's hang-up
constexpr int ConfigMissing = 1;    // configuration file missing (or no plain file)
constexpr int ConfigBad = 2;        // bad configuration file or drop-file kind; /I out of range
constexpr int FileUnreadable = 3;   // a file is there but unreadable, or is a directory
constexpr int DropFileMissing = 4;  // drop file missing, no plain file, too large, empty or bad
constexpr int PortNotOpened = 5;    // the caller's line did not start
constexpr int ConnectionLost = 10;  // connection lost
constexpr int Kicked = 69;          // the sysop sent the caller back to the board (alt-K)
}  // namespace exitcode
