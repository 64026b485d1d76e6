#pragma once
// Process-level services: the command line, the program file, the current
// directory, and the one way out of the process.
#include <string>
#include <vector>

#include "platform/handle.h"

namespace platform {

// Called once by main with the raw arguments.
void SetCommandLine(int argc, char** argv);
// Parameters 1..n (the program name excluded).
const std::vector<std::string>& CommandLineParams();

// Full path of the running program file (on Linux /proc/self/exe, on
// Windows the module's file name); "" when the system does not tell.
std::string ProgramFilePath();

// The current directory, ending in a path separator ("/" on POSIX, "\\" on
// Windows); "" when the system does not tell.
std::string CurrentDirectory();
// Changes the current directory; on failure returns false with *err (when
// given) the platform's code (errno, or the Win32 code).
bool ChangeDirectory(const std::string& path, int* err);

// Exit procedures run once, most recently registered first, on every end of
// the process: HaltProcess, a handled signal, std::terminate.
using ExitProc = void (*)();
void RegisterExitProc(ExitProc proc);

// The single end of the process: makes `code` the exit code in force, runs
// the exit procedures that have not run yet, each once, then ends the
// process with the code in force (`code`, or what a procedure set since)
// without running static destructors, so no destructor can race a thread
// that is still running.  Called from an exit procedure (one that itself
// ends the process), it runs the procedures left and the process ends from
// there, with that call's code unless a later procedure sets another.
// Called from another thread while the procedures run, it makes `code` the
// code in force too, and that thread then blocks until the process ends.
[[noreturn]] void HaltProcess(int code);

// True once HaltProcess has begun running the exit procedures.
bool ProcessIsHalting();

// Makes `code` the exit code HaltProcess will end with; an exit procedure
// may replace it.
void SetExitCode(int code);
// The exit code in force: once the exit procedures run, the one the
// process will end with (as far as the procedures that ran have set it).
int ExitCodeInForce();

// SIGTERM, SIGHUP and SIGINT are recorded and acted on by the main thread at
// its next wait (see wait.h): the process then halts with 128 + signal number.
// SIGPIPE is ignored.  Fatal signals restore the terminal before dying.
void InstallSignalHandlers();
// Called from a fatal-signal handler before the process dies: must be
// async-signal-safe (the console puts the terminal mode back).
void SetFatalSignalHook(void (*hook)());
// The signal number waiting to be acted on, or 0.
int PendingSignal();
// For a program that acts on signals itself instead of halting (the board
// stand-in): the pending signal, or 0, which is then forgotten, so the next
// signal is seen as well; the signal wake is emptied.
int TakePendingSignal();
// What becomes ready when a signal is pending, for a wait on several sources.
WaitHandle SignalWaitable();
// What this system calls a stop signal (a number as PendingSignal gives
// it), for messages: "signal 2" on POSIX; on Windows the console event
// behind it, "Ctrl-C" (2), "Ctrl-Break" (15; log-off and shut-down too),
// "console closed" (1).
std::string SignalName(int signal);
// The pending signal as the system names it ("SIGTERM"; on Windows the
// console event that stands for it, "CTRL_C_EVENT"); "" when none is.
std::string PendingSignalName();

// Writes `text` to standard error, whole and unbuffered; gives up silently
// when standard error takes no more.
void WriteStdErr(const std::string& text);
// True when standard error is a terminal (a person reads it as it is
// written).
bool StdErrIsTerminal();
// Standard error is the very object `object` is (the same terminal, socket
// or pipe): what goes there reaches whoever reads that object.  False when
// either is not open.
bool StdErrIsSameAs(LineHandle object);

}  // namespace platform
