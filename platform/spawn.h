#pragma once
// Starting and waiting for child processes (the board stand-in starts the
// door this way).
#include <string>
#include <vector>

namespace platform {

struct SpawnRequest {
  std::string path;               // program file
  std::vector<std::string> args;  // parameters after the program name
  int keepFd = -1;                // descriptor the child inherits (others stay closed-on-exec)
  std::string outputPath;         // non-empty: the child's stdout and stderr go there,
                                  // and its stdin comes from /dev/null
};

// Starts the program; returns its process id, or -1 with *error set.  A
// program that cannot be executed ends the child with exit code 127.
int SpawnProcess(const SpawnRequest& request, int* error);

// Whether process `pid` (or, with pid -1, any child) has ended, waiting for it
// when `block`.  Returns the pid that ended and its exit code (128 + signal
// number when a signal ended it), 0 when none has ended yet, -1 when there
// is no such child.
int WaitProcess(int pid, bool block, int* exitCode);

}  // namespace platform
