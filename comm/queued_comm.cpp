#include "comm/queued_comm.h"

#include <algorithm>

#include "platform/wait.h"

namespace {

// A full send queue waits for the sending thread to make room; this bound
// only makes sure the carrier is looked at again while the caller takes
// nothing.
constexpr int kSendRoomWaitMs = 20;
// How often an empty receive queue is looked at again while a byte is
// awaited (only a key wait on the line waits here).
constexpr int kReadPollMs = 1;

}  // namespace

bool QueuedComm::CanSend(std::int32_t count) {
  return SendBuffer != nullptr && SendBuffer->Free() >= count;
}

char QueuedComm::GetChar() {
  char c = 0;
  std::int32_t got = 0;
  ReadBlock(&c, 1, got);
  return got == 1 ? c : '\0';
}

bool QueuedComm::SendChar(char c) {
  std::int32_t sent = 0;
  SendBlock(&c, 1, sent);
  return sent == 1;
}

void QueuedComm::SendBlock(const char* buffer, std::int32_t count, std::int32_t& sent) {
  sent = 0;
  if (SendBuffer == nullptr || SendLock == nullptr) return;
  if (SendBuffer->Used() == 0 && SendLock->TryEnter()) {
    // Everything queued has been taken: the next bytes may go to the front
    // of the queue again.  Only while the sending thread is not at the
    // queue; when it is, this is left for another time.
    if (SendBuffer->Used() == 0) SendBuffer->Clear();
    SendLock->Leave();
  }
  // Only under back-pressure: the caller is not taking what was sent as
  // fast as the door queues it.
  if (SendBuffer->Free() < count) {
    const std::int32_t wanted = std::max(count, std::min(SendRoomWanted, SendBuffer->Capacity()));
    while (SendBuffer->Free() < wanted) {
      SenderWaitingFor.store(wanted);
      platform::ResetInputWake();
      std::atomic_thread_fence(std::memory_order_seq_cst);
      if (SendBuffer->Free() >= wanted || !Carrier()) break;
      platform::WaitForWake(kSendRoomWaitMs);
    }
    SenderWaitingFor.store(0);
  }
  // No lock: the main thread is the queue's only producer.
  sent = SendBuffer->Put(buffer, count);
  // Into an empty queue: the sending thread may be about to sleep (it
  // resets SendWake and looks again), so the put is made visible before
  // the look at SendWake.  While the queue holds more, the sending thread
  // comes back for it anyway, or waits for it to fill (SendWakeAt).
  const std::int32_t used = SendBuffer->Used();
  if (used <= sent) std::atomic_thread_fence(std::memory_order_seq_cst);
  if (used <= sent || used >= SendWakeAt.load(std::memory_order_relaxed)) SendWake->Set();
}

void QueuedComm::ReadBlock(char* buffer, std::int32_t count, std::int32_t& got) {
  got = 0;
  if (RecvBuffer == nullptr || RecvLock == nullptr) return;
  if (RecvBuffer->Used() < count) {
    ReceiveWanted();
    while (RecvBuffer->Used() < count && Carrier()) platform::WaitMs(kReadPollMs);
  }
  bool wakeReader = false;
  {
    CommLockHold hold(*RecvLock);
    got = RecvBuffer->Get(buffer, count, true);
    // The reader puts under the lock too: an emptied queue may start at
    // the front again.
    if (RecvBuffer->Used() == 0) RecvBuffer->Clear();
    wakeReader = TakeReaderStall();
  }
  if (wakeReader) RecvWake->Set();
}

void QueuedComm::PurgeOutput() {
  if (SendBuffer == nullptr || SendLock == nullptr) return;
  CommLockHold hold(*SendLock);
  SendBuffer->Clear();
  PurgePortOutput();
}

void QueuedComm::PurgeInput() {
  if (RecvBuffer == nullptr || RecvLock == nullptr) return;
  bool wakeReader = false;
  {
    CommLockHold hold(*RecvLock);
    RecvBuffer->Clear();
    PurgePortInput();
    wakeReader = TakeReaderStall();
  }
  if (wakeReader) RecvWake->Set();
}

void QueuedComm::PauseCom(bool closeLine) {
  if (closeLine) {
    Close();
  } else {
    StopThreads();
  }
}

void QueuedComm::SendRoomMade() {
  // Pairs with the main thread's note that it waits, then its look at the
  // room (SendBlock): it finds the room, or this finds its note.  Only this
  // thread makes room meanwhile, so the room looked at here only grows.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  const std::int32_t wanted = SenderWaitingFor.load();
  if (wanted > 0 && SendBuffer->Free() >= wanted && SenderWaitingFor.exchange(0) != 0)
    platform::SetInputWake();
}

bool QueuedComm::TakeReaderStall() {
  const bool stalled = ReaderStalled;
  ReaderStalled = false;
  return stalled;
}

void QueuedComm::SetThreadProcs(ThreadEntry reader, ThreadEntry writer) {
  ReaderProc = reader != nullptr ? reader : ReaderThreadEntry;
  WriterProc = writer != nullptr ? writer : WriterThreadEntry;
}

bool QueuedComm::StartThreads() {
  if (ThreadsStarted) return false;
  Terminate.store(false, std::memory_order_release);
  ThreadsStarted = true;

  for (std::unique_ptr<CommEvent>* event : {&SendWake, &RecvWake, &StopWake, &ReaderDone}) {
    *event = std::make_unique<CommEvent>();
    if (!(*event)->Create(false)) return false;
  }
  if (HasWriterThread) {
    WriterDone = std::make_unique<CommEvent>();
    if (!WriterDone->Create(false)) return false;
  }
  RecvBuffer = std::make_unique<ByteQueue>(kBufferBytes);
  SendBuffer = std::make_unique<ByteQueue>(SendBufferBytes);
  SendLock = std::make_unique<CommLock>();
  SendLock->Init();
  RecvLock = std::make_unique<CommLock>();
  RecvLock->Init();
  ReaderStalled = false;
  ResetLineState();

  // The threads reach their driver through their argument, as a QueuedComm.
  void* line = static_cast<QueuedComm*>(this);
  if (HasWriterThread) {
    WriterThread = std::make_unique<CommThread>();
    if (!WriterThread->Start(CommThread::kStackBytes, WriterProc, line, 0)) return false;
  }
  ReaderThread = std::make_unique<CommThread>();
  return ReaderThread->Start(CommThread::kStackBytes, ReaderProc, line, 0);
}

void QueuedComm::StopThreads() {
  Terminate.store(true, std::memory_order_release);
  ThreadsStarted = false;
  for (CommEvent* event : {SendWake.get(), RecvWake.get(), StopWake.get()}) {
    if (event != nullptr) event->Set();
  }
  bool allEnded = true;
  auto finish = [&allEnded](std::unique_ptr<CommThread>& thread, CommEvent* done) {
    if (thread == nullptr || !thread->Running()) return;
    if (done != nullptr && done->WaitFor(kStopWaitMs)) {
      thread->Join();
    } else {
      thread->Kill(0);
      allEnded = false;
    }
  };
  finish(WriterThread, WriterDone.get());
  finish(ReaderThread, ReaderDone.get());
  if (!allEnded) {
    // A thread that did not finish (a write into a terminal nobody reads
    // can wait inside the system) may still touch the queues, events and
    // locks; they are left to it rather than freed under it.
    for (auto* event : {&SendWake, &RecvWake, &ReaderDone, &WriterDone, &StopWake}) {
      (void)event->release();
    }
    (void)SendLock.release();
    (void)RecvLock.release();
    (void)RecvBuffer.release();
    (void)SendBuffer.release();
  }
  ThreadsStopped(allEnded);
  ReleaseThreadObjects();
}

void QueuedComm::ReleaseThreadObjects() {
  WriterThread.reset();
  ReaderThread.reset();
  SendWake.reset();
  RecvWake.reset();
  ReaderDone.reset();
  WriterDone.reset();
  StopWake.reset();
  SendLock.reset();
  RecvLock.reset();
  RecvBuffer.reset();
  SendBuffer.reset();
}
