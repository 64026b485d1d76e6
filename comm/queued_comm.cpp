#include "comm/queued_comm.h"

#include "platform/wait.h"

namespace {

// How often a full send queue or an empty receive queue is looked at again.
// Only a caller who stops reading, or a key wait on the line, waits here.
constexpr int kSendRoomPollMs = 1;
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
  // Only under back-pressure: the caller is not taking what was sent.
  while (SendBuffer->Free() < count) {
    platform::SleepMs(kSendRoomPollMs);
    if (SendBuffer->Free() >= count || !Carrier()) break;
  }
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

bool QueuedComm::TakeReaderStall() {
  const bool stalled = ReaderStalled;
  ReaderStalled = false;
  return stalled;
}
