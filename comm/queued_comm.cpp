#include "comm/queued_comm.h"

#include <algorithm>

#include "platform/wait.h"

namespace {

// A full send queue waits for the sending thread to make room.  A line
// that goes wakes the wait itself (the drivers set the input wake), so
// this bound is only a backstop for a carrier that drops unannounced; a
// door held by a caller who takes nothing wakes once a second, not fifty
// times.
constexpr int kSendRoomWaitMs = 1000;
// How often an empty receive queue is looked at again while a byte is
// awaited (only a key wait on the line waits here).
constexpr int kReadPollMs = 1;

}  // namespace

ThreadShared::ThreadShared(QueuedComm& line, std::int32_t sendBytes)
    : Line(line), RecvBuffer(QueuedComm::kBufferBytes), SendBuffer(sendBytes) {}

bool ThreadShared::MakeEvents(bool writerThread) {
  for (CommEvent* event : {&SendWake, &RecvWake, &StopWake, &ReaderDone}) {
    if (!event->Create(false)) return false;
  }
  return !writerThread || WriterDone.Create(false);
}

BufferStatus QueuedComm::GetBufferStatus() {
  BufferStatus status;
  ProdThreads();
  if (Shared == nullptr) return status;
  status.recvFree = Shared->RecvBuffer.Free();
  status.recvUsed = Shared->RecvBuffer.Used();
  // Under the lock, so bytes on their way from the queue to the writer's
  // staging block are counted exactly once.
  std::lock_guard<std::mutex> hold(Shared->SendLock);
  status.sendFree = Shared->SendBuffer.Free();
  status.sendUsed = Shared->SendBuffer.Used() + StagedUnsent.load(std::memory_order_acquire);
  return status;
}

bool QueuedComm::CharAvailable() { return Shared != nullptr && Shared->RecvBuffer.Used() > 0; }

void QueuedComm::SendBlock(const char* buffer, std::int32_t count, std::int32_t& sent) {
  sent = 0;
  if (Shared == nullptr) return;
  ThreadShared& s = *Shared;
  if (s.SendBuffer.Used() == 0) {
    // Everything queued has been taken: the next bytes may go to the front
    // of the queue again.  Only while the sending thread is not at the
    // queue; when it is, this is left for another time.
    std::unique_lock<std::mutex> hold(s.SendLock, std::try_to_lock);
    if (hold.owns_lock() && s.SendBuffer.Used() == 0) s.SendBuffer.Clear();
  }
  // Only under back-pressure: the caller is not taking what was sent as
  // fast as the door queues it.
  if (s.SendBuffer.Free() < count) {
    const std::int32_t wanted = std::max(count, std::min(SendRoomWanted, s.SendBuffer.Capacity()));
    while (s.SendBuffer.Free() < wanted) {
      SenderWaitingFor.store(wanted);
      platform::ResetInputWake();
      std::atomic_thread_fence(std::memory_order_seq_cst);
      if (s.SendBuffer.Free() >= wanted || !Carrier()) break;
      platform::WaitForWake(kSendRoomWaitMs);
    }
    SenderWaitingFor.store(0);
  }
  // No lock: the main thread is the queue's only producer.
  sent = s.SendBuffer.Put(buffer, count);
  // Into an empty queue: the sending thread may be about to sleep (it
  // resets SendWake and looks again), so the put is made visible before
  // the look at SendWake.  While the queue holds more, the sending thread
  // comes back for it anyway, or waits for it to fill (SendWakeAt).
  const std::int32_t used = s.SendBuffer.Used();
  if (used <= sent) std::atomic_thread_fence(std::memory_order_seq_cst);
  if (used <= sent || used >= SendWakeAt.load(std::memory_order_relaxed)) s.SendWake.Set();
}

void QueuedComm::ReadBlock(char* buffer, std::int32_t count, std::int32_t& got) {
  got = 0;
  if (Shared == nullptr) return;
  ThreadShared& s = *Shared;
  if (s.RecvBuffer.Used() < count) {
    ReceiveWanted();
    while (s.RecvBuffer.Used() < count && Carrier()) platform::WaitMs(kReadPollMs);
  }
  bool wakeReader = false;
  {
    std::lock_guard<std::mutex> hold(s.RecvLock);
    got = s.RecvBuffer.Get(buffer, count, true);
    // The reader puts under the lock too: an emptied queue may start at
    // the front again.
    if (s.RecvBuffer.Used() == 0) s.RecvBuffer.Clear();
    wakeReader = TakeReaderStall();
  }
  if (wakeReader) s.RecvWake.Set();
}

void QueuedComm::PurgeOutput() {
  if (Shared == nullptr) return;
  std::lock_guard<std::mutex> hold(Shared->SendLock);
  Shared->SendBuffer.Clear();
  PurgePortOutput();
}

void QueuedComm::PurgeInput() {
  if (Shared == nullptr) return;
  bool wakeReader = false;
  {
    std::lock_guard<std::mutex> hold(Shared->RecvLock);
    Shared->RecvBuffer.Clear();
    PurgePortInput();
    wakeReader = TakeReaderStall();
  }
  if (wakeReader) Shared->RecvWake.Set();
}

void QueuedComm::ResumeCom(bool reopen) {
  if (reopen) {
    Reopen();
  } else {
    InitFailed = !StartThreads();
  }
}

void QueuedComm::SendRoomMade(ThreadShared& s) {
  // Pairs with the main thread's note that it waits, then its look at the
  // room (SendBlock): it finds the room, or this finds its note.  Only this
  // thread makes room meanwhile, so the room looked at here only grows.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  const std::int32_t wanted = SenderWaitingFor.load();
  if (wanted > 0 && s.SendBuffer.Free() >= wanted && SenderWaitingFor.exchange(0) != 0)
    platform::SetInputWake();
}

bool QueuedComm::TakeReaderStall() {
  const bool stalled = Shared->ReaderStalled;
  Shared->ReaderStalled = false;
  return stalled;
}

bool QueuedComm::NoteReaderStall(ThreadShared& s) {
  std::lock_guard<std::mutex> hold(s.RecvLock);
  s.ReaderStalled = s.RecvBuffer.Free() == 0;
  return s.ReaderStalled;
}

// The wait comes first: a driver whose first pass must look at the line at
// once (telnet) reports that from its wait.  A full RecvBuffer is not
// watched for bytes (the door wakes the reader when it takes some), so the
// thread never loops without waiting.
void QueuedComm::ReaderLoop(ThreadShared& s) {
  while (!s.Terminate.load()) {
    const int ready = WaitForLine(s, NoteReaderStall(s));
    if (s.Terminate.load()) break;
    ServeLine(s, ready);
  }
  s.ReaderDone.Set();
}

int QueuedComm::WaitForRecvWake(ThreadShared& s) {
  if (s.RecvWake.WaitFor(kWakeMs)) s.RecvWake.Reset();
  return 0;
}

std::int32_t QueuedComm::KeepReceived(ThreadShared&, std::uint8_t*, std::int32_t count) {
  return count;
}

platform::IoResult QueuedComm::Receive(ThreadShared& s, std::int32_t most) {
  // Only the reader puts, so the free count can only grow meanwhile, and
  // the scratch block is the reader's alone.
  const std::int32_t room = std::min(s.RecvBuffer.Free(), most);
  if (room <= 0) return {0, platform::IoError::WouldBlock, 0};
  std::uint8_t* block = s.RecvBuffer.Scratch();
  const platform::IoResult r = ReadSome(block, room);
  if (r.count <= 0) return r;
  const std::int32_t kept = KeepReceived(s, block, r.count);
  if (kept > 0) {
    {
      std::lock_guard<std::mutex> hold(s.RecvLock);
      s.RecvBuffer.Put(block, kept);
    }
    platform::SetInputWake();
  }
  return r;
}

void QueuedComm::SetThreadProcs(ThreadEntry reader, ThreadEntry writer) {
  ReaderProc = reader != nullptr ? reader : ReaderThreadEntry;
  WriterProc = writer != nullptr ? writer : WriterThreadEntry;
}

bool QueuedComm::StartThreads() {
  if (ThreadsStarted) return false;
  ThreadsStarted = true;
  Shared = std::make_unique<ThreadShared>(*this, SendBufferBytes);
  if (!Shared->MakeEvents(HasWriterThread)) return false;
  StagedUnsent.store(0, std::memory_order_release);
  ResetLineState();

  if (HasWriterThread) {
    WriterThread = std::make_unique<CommThread>();
    if (!WriterThread->Start(CommThread::kStackBytes, WriterProc, Shared.get())) return false;
  }
  ReaderThread = std::make_unique<CommThread>();
  return ReaderThread->Start(CommThread::kStackBytes, ReaderProc, Shared.get());
}

void QueuedComm::StopThreads() {
  ThreadsStarted = false;
  ThreadShared* const s = Shared.get();
  bool allEnded = true;
  if (s != nullptr) {
    s->Terminate.store(true);
    for (CommEvent* event : {&s->SendWake, &s->RecvWake, &s->StopWake}) event->Set();
    auto finish = [&allEnded](std::unique_ptr<CommThread>& thread, CommEvent& done) {
      if (thread == nullptr || !thread->Running()) return;
      if (done.WaitFor(kStopWaitMs)) {
        thread->Join();
      } else {
        // Not finished (a write into a terminal nobody reads can wait
        // inside the system): let go of it, and of what it still uses.
        thread->CloseHandle();
        allEnded = false;
      }
    };
    finish(WriterThread, s->WriterDone);
    finish(ReaderThread, s->ReaderDone);
    if (!allEnded) (void)Shared.release();
  }
  ThreadsStopped(allEnded);
  WriterThread.reset();
  ReaderThread.reset();
  Shared.reset();
}
