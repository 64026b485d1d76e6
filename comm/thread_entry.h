#pragma once
// The two entry procedures the drivers' threads run.  Each is started with
// the state its thread shares with the main thread (ThreadShared,
// queued_comm.h), which names the driver it serves, and runs that driver's
// loop on it: no thread has to find its object through the dispatch's
// ActiveComm.  CommCreate hands them to every line it makes
// (SetThreadProcs); a driver made outside the dispatch starts with them too.

// Runs the reader loop of the line whose ThreadShared `shared` points to (a
// serial line's port thread runs here).  Without one the thread ends at
// once.
void ReaderThreadEntry(void* shared);
// Runs the writer loop of the line whose ThreadShared `shared` points to.
// Without one the thread ends at once.
void WriterThreadEntry(void* shared);
