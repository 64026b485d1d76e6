#pragma once
// Starting, stopping and waiting for child processes (the board stand-in
// starts the door this way).
#include <string>
#include <vector>

#include "platform/handle.h"

namespace platform {

struct SpawnRequest {
  std::string path;               // program file
  std::vector<std::string> args;  // parameters after the program name
  SocketHandle keepSocket;        // a socket the child inherits; nothing else is inherited
  std::string outputPath;         // non-empty: the child's stdout and stderr go there,
                                  // and its stdin comes from the null device
  // No terminal for the child: standard input and output on the null
  // device, standard error on outputPath (or the null device), and a process
  // group of its own, so the keys that raise signals on this terminal
  // (Ctrl-C, Ctrl-Z) do not reach it.
  bool detached = false;
  // Locks (file_lock.h) the child holds with this process, on POSIX; a
  // Windows child is handed none.
  std::vector<LockHandle> keepLocks;
  // The child ends when this process does, however it ends (on Linux it
  // gets SIGHUP then: the parent-death signal; on Windows it is in a job
  // object of this process's that ends its processes as it closes); one
  // whose parent is gone before its program starts ends at once.
  bool endWithParent = false;
};

// Starts the program; returns the child, or none with *error set.  A
// program that cannot be executed ends the child with exit code 127 (on
// POSIX; on Windows the start itself fails).
ProcessHandle SpawnProcess(const SpawnRequest& request, int* error);

// Whether `child` has ended, waiting for it when `block`.  True with its
// exit code (128 + signal number when a signal ended it) once it has; the
// child is then gone and its handle names nothing any more.
bool WaitProcess(ProcessHandle child, bool block, int* exitCode);

// Any child started here that has ended (waiting for one when `block`), with
// its exit code; none when none has ended, or there is no child.
ProcessHandle WaitAnyProcess(bool block, int* exitCode);

// Asks a child to end (SIGTERM: it runs its own clean-up), or ends it at
// once (`force`: SIGKILL).  On Windows a child that shares this program's
// console is sent nothing: the console's own Ctrl-C, Ctrl-Break or closing
// that stops this program reaches it as well; a detached one cannot be
// asked and is ended at once.
void StopProcess(ProcessHandle child, bool force);

// The exit code of a child ended at once: 128 + SIGKILL's number, the same
// on Windows.
constexpr int kEndedAtOnceCode = 137;

// What an exit code above 128 says ended a child, in this system's words
// for a log line; "" when it says nothing of the kind.  POSIX: "ended by
// signal 2 (SIGINT)".  Windows, the console events the door takes as the
// POSIX signals: "Ctrl-C" (130), "Ctrl-Break" (143), "console closed"
// (129), and for kEndedAtOnceCode "ended by" and this program's name.
std::string ChildEndMeaning(int exitCode);

// Becomes ready whenever a child has ended, for a wait on several sources;
// WaitAnyProcess then says which.  ResetChildEnded makes it not ready again
// (call it before WaitAnyProcess, so that no end is missed).
WaitHandle ChildEndedWaitable();
void ResetChildEnded();

}  // namespace platform
