#pragma once
// The two entry procedures the drivers' threads run.  Each is started with
// the driver it serves as its argument and runs that driver's loop, so no
// thread has to find its object through the dispatch's ActiveComm.
// CommCreate hands them to every line it makes (SetThreadProcs); a driver
// made outside the dispatch starts with them too.

// Runs the reader loop of the QueuedComm that `line` points to (a serial
// line's port thread runs here).
void ReaderThreadEntry(void* line);
// Runs the writer loop of the QueuedComm that `line` points to.
void WriterThreadEntry(void* line);
