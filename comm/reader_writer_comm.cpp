#include "comm/reader_writer_comm.h"

#include "platform/wait.h"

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

void ReaderWriterComm::ResumeCom(bool reopen) {
  if (reopen) {
    OpenPortNumber(0);
  } else {
    StartThreads();
  }
}

void ReaderWriterComm::ResetLineState() { StagedUnsent.store(0, std::memory_order_release); }

bool ReaderWriterComm::LineEnded(const platform::IoResult& r) {
  if (r.error == platform::IoError::WouldBlock) return false;
  ErrorText = r.Failed() ? CommErrorText("Error in communications(2), #", r.code)
                         : CommErrorText("Error in communications(1), #", 0);
  LoseConnection();
  return true;
}

void ReaderWriterComm::LoseConnection() {
  Connected.store(false, std::memory_order_release);
  platform::SetInputWake();
}
