#include "comm/reader_writer_comm.h"

#include <string>

#include "platform/wait.h"

namespace {

// What a line without a port says when it ends: "(1)" closed by the other
// side, "(2)" with the platform's code when a read or write failed.
std::string CommunicationsError(bool failed, int code) {
  return CommErrorText("Error in communications(" + std::string(failed ? "2" : "1") + "), #",
                       failed ? code : 0);
}

}  // namespace

bool ReaderWriterComm::OpenPort(std::uint8_t, std::int32_t, std::uint8_t, char, std::uint8_t) {
  return true;
}

bool ReaderWriterComm::OpenPortNumber(std::uint8_t) {
  InitFailed = !StartThreads();
  return !InitFailed;
}

bool ReaderWriterComm::Carrier() { return Connected.load(std::memory_order_acquire); }

void ReaderWriterComm::Reopen() { OpenPortNumber(0); }

void ReaderWriterComm::ResetLineState() {
  SendBroken.store(false, std::memory_order_release);
  SendError.store(0, std::memory_order_release);
}

void ReaderWriterComm::ThreadsStopped(bool allEnded) {
  if (!allEnded) return;
  const int error = SendError.exchange(0, std::memory_order_acq_rel);
  if (error != 0 && ErrorText.empty()) ErrorText = CommunicationsError(true, error);
}

platform::IoResult ReaderWriterComm::ReceiveFromLine(ThreadShared& s) {
  const platform::IoResult r = Receive(s, kReceiveBytes);
  if (r.count == 0) EndLine(r);
  return r;
}

void ReaderWriterComm::EndLine(const platform::IoResult& r) {
  if (r.error == platform::IoError::WouldBlock) return;
  ErrorText = CommunicationsError(r.Failed(), r.code);
  LoseConnection();
}

void ReaderWriterComm::LoseConnection() {
  Connected.store(false, std::memory_order_release);
  platform::SetInputWake();
}

void ReaderWriterComm::WriterLoop(ThreadShared& s) {
  WriterStarts();
  std::uint8_t* const staging = s.SendBuffer.Scratch();
  std::int32_t head = 0;
  std::int32_t tail = 0;
  while (!s.Terminate.load()) {
    if (SendBroken.load(std::memory_order_acquire)) {
      s.StopWake.WaitFor(kWakeMs);
      continue;
    }
    if (head == tail) {
      head = 0;
      tail = TakeToSend(s, staging);
      if (tail == 0) {
        // SendWake was just reset: a stop that set it just before must be
        // seen here, or the wait would swallow it.
        if (s.Terminate.load()) break;
        s.SendWake.WaitFor(kWakeMs);
        continue;
      }
    }
    const platform::IoResult r = WriteSome(s, staging + head, tail - head);
    if (r.count > 0) {
      head += r.count;
      StagedUnsent.store(tail - head, std::memory_order_release);
      continue;
    }
    if (!r.Failed()) continue;
    // The connection is gone (reset, closed, a broken pipe, or never a
    // line at all): stop writing instead of failing again and again.
    head = tail = 0;
    StagedUnsent.store(0, std::memory_order_release);
    SendError.store(r.code, std::memory_order_release);
    SendBroken.store(true, std::memory_order_release);
    LoseConnection();
  }
  s.WriterDone.Set();
}
