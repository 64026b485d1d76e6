#pragma once
// How a door that cannot start says so: the sysop's message on the local
// console (on standard error when the console is headless), one more line
// saying what exactly was wrong, the alert tune and the exit code; the call
// log records the failure as the call's outcome.
//
// A board that runs the door on standard input/output may hand it the same
// terminal or socket as standard error: what the door writes there, the
// caller reads.  Then the caller gets one plain line instead ("This door
// could not start; the sysop has been told.") and the details go to the
// call log when one is named, else to standard error as always.
#include <string>
#include <string_view>

#include "util/files.h"

// Ends the process with exit code `code` after saying why, as above; the
// call's outcome is StartupFailed, worded by FailureWhat.  `message`: the
// pipe-coloured text, ending in "\r\n" ("|07% |03u|11nable to find ...").
// `detail`: plain text without a line end, shown as it stands on a line of
// its own ("handle 99 on line 2 of door32.sys is not an open socket"); ""
// when the message says it all.
[[noreturn]] void StartupFailure(std::string_view message, std::string_view detail, int code);

// From here on the caller's line is standard input/output even without /S:
// a board that wrote no handle runs the door that way.
void NoteCallerOnStandardIo();

// The call log's words for a failure: the detail, or else the message
// without its colour codes, its "% " and its line end.
std::string FailureWhat(std::string_view message, std::string_view detail);

// A configuration or drop file that is there but cannot be read.
inline constexpr std::string_view kFileAccessErrorText = "Error accessing file!\r\n";

// Ends the start-up, refusing a configuration or drop file that is there
// but cannot be taken: as the file's own missing-file message (with its
// code) when it is no plain file, with `tooLarge` (and its code) when it is
// past the read cap; a directory, or a file that stayed unopenable, as
// "Error accessing file!" (exit code 3).  `shown` is the file as the sysop
// should read it.
struct FileRefusal {
  std::string_view notPlain;
  int notPlainCode;
  std::string_view tooLarge;
  int tooLargeCode;
};
[[noreturn]] void RefuseStartupFile(const std::string& shown, const GuardedFile& file,
                                    const FileRefusal& how);

// The one plain line a caller who reads the door's standard error gets.
inline constexpr std::string_view kCallerStartupText =
    "This door could not start; the sysop has been told.\r\n";
