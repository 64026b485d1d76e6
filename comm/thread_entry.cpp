#include "comm/thread_entry.h"

#include "comm/queued_comm.h"

void ReaderThreadEntry(void* shared) {
  if (shared == nullptr) return;
  auto& s = *static_cast<ThreadShared*>(shared);
  s.Line.ReaderLoop(s);
}

void WriterThreadEntry(void* shared) {
  if (shared == nullptr) return;
  auto& s = *static_cast<ThreadShared*>(shared);
  s.Line.WriterLoop(s);
}
