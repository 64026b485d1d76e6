#include "comm/thread_entry.h"

#include "comm/queued_comm.h"

// Without a line there is no loop to run: the thread ends at once.
void ReaderThreadEntry(void* line) {
  if (line != nullptr) static_cast<QueuedComm*>(line)->ReaderLoop();
}

void WriterThreadEntry(void* line) {
  if (line != nullptr) static_cast<QueuedComm*>(line)->WriterLoop();
}
