#pragma once
// Inside platform/ only: the two operating-system steps of HaltProcess
// (process.h), which the neutral part in platform/process.cpp runs.

namespace platform {

// Ends the process with `code` at once: no static destructor, no exit
// handler of the C library.
[[noreturn]] void EndProcessNow(int code);

// Blocks the calling thread for good (another thread is ending the process).
[[noreturn]] void BlockThisThreadForever();

}  // namespace platform
