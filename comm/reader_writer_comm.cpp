#include "comm/reader_writer_comm.h"

#include "platform/wait.h"

namespace {

void RunReader(void* line) { static_cast<ReaderWriterComm*>(line)->ReaderLoop(); }
void RunWriter(void* line) { static_cast<ReaderWriterComm*>(line)->WriterLoop(); }

}  // namespace

bool ReaderWriterComm::OpenPort(std::uint8_t, std::int32_t, std::uint8_t, char, std::uint8_t) {
  return true;
}

bool ReaderWriterComm::OpenPortNumber(std::uint8_t) {
  InitFailed = !StartThreads();
  return !InitFailed;
}

void ReaderWriterComm::GetModemStatus(std::uint8_t& lineStatus, std::uint8_t& modemStatus) {
  lineStatus = 0;
  modemStatus = static_cast<std::uint8_t>(8 + (Carrier() ? 128 : 0));
}

void ReaderWriterComm::SetLine(std::int32_t, char, std::uint8_t, std::uint8_t) {}

std::int32_t ReaderWriterComm::GetBaudRate() { return kBaudRate; }

bool ReaderWriterComm::CharAvailable() { return RecvBuffer != nullptr && RecvBuffer->Used() > 0; }

void ReaderWriterComm::GetBufferStatus(std::int32_t& recvFree, std::int32_t& sendFree,
                                       std::int32_t& recvUsed, std::int32_t& sendUsed) {
  recvFree = sendFree = recvUsed = sendUsed = 0;
  ProdThreads();
  if (RecvBuffer != nullptr) {
    recvFree = RecvBuffer->Free();
    recvUsed = RecvBuffer->Used();
  }
  if (SendBuffer != nullptr && SendLock != nullptr) {
    // Under the lock, so bytes on their way from the queue to the writer's
    // staging block are counted exactly once.
    CommLockHold hold(*SendLock);
    sendFree = SendBuffer->Free();
    sendUsed = SendBuffer->Used() + StagedUnsent.load(std::memory_order_acquire);
  }
}

void ReaderWriterComm::SetDtr(bool on) {
  if (!on) Close();
}

void ReaderWriterComm::SetThreadProcs(ThreadEntry reader, ThreadEntry writer) {
  ReaderProc = reader;
  WriterProc = writer;
}

bool ReaderWriterComm::StartThreads() {
  if (ThreadsStarted) return false;
  Terminate.store(false, std::memory_order_release);
  ThreadsStarted = true;

  for (std::unique_ptr<CommEvent>* event :
       {&SendWake, &RecvWake, &ReaderDone, &WriterDone, &StopWake}) {
    *event = std::make_unique<CommEvent>();
    if (!(*event)->Create(false)) return false;
  }
  RecvBuffer = std::make_unique<ByteQueue>(kBufferBytes);
  SendBuffer = std::make_unique<ByteQueue>(kBufferBytes);
  ReaderStalled = false;
  StagedUnsent.store(0, std::memory_order_release);
  ResetLineState();

  const bool ownLoops = ReaderProc == nullptr || WriterProc == nullptr;
  SendLock = std::make_unique<CommLock>();
  SendLock->Init();
  WriterThread = std::make_unique<CommThread>();
  if (!WriterThread->Start(CommThread::kStackBytes, ownLoops ? RunWriter : WriterProc,
                           ownLoops ? this : nullptr, 0)) {
    return false;
  }

  RecvLock = std::make_unique<CommLock>();
  RecvLock->Init();
  ReaderThread = std::make_unique<CommThread>();
  return ReaderThread->Start(CommThread::kStackBytes, ownLoops ? RunReader : ReaderProc,
                             ownLoops ? this : nullptr, 0);
}

void ReaderWriterComm::StopThreads() {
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

void ReaderWriterComm::ReleaseThreadObjects() {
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

void ReaderWriterComm::LoseConnection() {
  Connected.store(false, std::memory_order_release);
  platform::SetInputWake();
}
