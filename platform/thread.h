#pragma once
// Threads for the line drivers: started at once with a stack size of the
// caller's choosing, ended by returning from their entry procedure.
#include <cstddef>

namespace platform {

struct ThreadRecord;
using ThreadEntryProc = void (*)(void*);

// Starts a thread running entry(argument) on a stack of `stackBytes`, raised
// to what the platform accepts (and, in sanitizer builds, to what the
// sanitizers need).  Null when no thread could be made.
ThreadRecord* StartThread(std::size_t stackBytes, ThreadEntryProc entry, void* argument);

// Waits for the thread to end, then frees the record.
void JoinThread(ThreadRecord* thread);

// Frees the record; the thread runs on until its entry returns.
void DetachThread(ThreadRecord* thread);

// The stack size StartThread first tries for a request of `stackBytes`.
std::size_t ThreadStackBytes(std::size_t stackBytes);

}  // namespace platform
