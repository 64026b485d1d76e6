#include "comm/queued_comm.h"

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
  // Only under back-pressure: the caller is not taking what was sent as
  // fast as the door queues it.
  while (SendBuffer->Free() < count) {
    SenderWaiting.store(true);
    platform::ResetInputWake();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (SendBuffer->Free() >= count || !Carrier()) break;
    platform::WaitForWake(kSendRoomWaitMs);
  }
  SenderWaiting.store(false);
  {
    CommLockHold hold(*SendLock);
    sent = SendBuffer->Put(buffer, count);
  }
  SendWake->Set();
}

void QueuedComm::ReadBlock(char* buffer, std::int32_t count, std::int32_t& got) {
  got = 0;
  if (RecvBuffer == nullptr || RecvLock == nullptr) return;
  if (RecvBuffer->Used() < count) {
    ReceiveWanted();
    while (RecvBuffer->Used() < count && Carrier()) platform::SleepMs(kReadPollMs);
  }
  bool wakeReader = false;
  {
    CommLockHold hold(*RecvLock);
    got = RecvBuffer->Get(buffer, count, true);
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
  if (SenderWaiting.exchange(false)) platform::SetInputWake();
}

bool QueuedComm::TakeReaderStall() {
  const bool stalled = ReaderStalled;
  ReaderStalled = false;
  return stalled;
}
