#pragma once
// A line served by two threads, a reader that fills RecvBuffer and a writer
// that drains SendBuffer (the telnet and the standard-I/O lines): a line
// without a port or a modem, whose carrier is the connection.  The writer's
// loop, the reader's way of noticing the line's end, and what such a line
// says about a failure are the same for both and live here; a driver brings
// its waits, its reads and writes, and its staging.
#include <atomic>
#include <cstdint>

#include "comm/queued_comm.h"
#include "platform/io_result.h"

class ReaderWriterComm : public QueuedComm {
 public:
  // The most one read of the line takes.
  static constexpr std::int32_t kReceiveBytes = 1024;

  // A line without a port: nothing to open or set, the threads are all.
  bool OpenPort(std::uint8_t port, std::int32_t baud, std::uint8_t dataBits, char parity,
                std::uint8_t stopBits) override;
  // Starts the threads; the number is not used.
  bool OpenPortNumber(std::uint8_t port) override;
  // The connection holds.
  bool Carrier() override;

  // The writer thread's body: sends what the door queues, pass after pass
  // until the stop, and ends by setting WriterDone.  Bytes move from
  // SendBuffer into the staging block (the queue's scratch block, the
  // writer's alone) and leave it through as many writes as the line takes;
  // a short write keeps the unsent tail, so nothing staged is ever sent
  // twice or split differently.  A write that fails for good ends the
  // writing (SendBroken) and the connection.
  void WriterLoop(ThreadShared& s) override;

 protected:
  explicit ReaderWriterComm(std::int32_t sendBytes = kBufferBytes) : QueuedComm(true, sendBytes) {}

  // Writer: moves what is to be sent into `staging` and returns its size;
  // 0, with SendWake reset, when there is nothing.
  virtual std::int32_t TakeToSend(ThreadShared& s, std::uint8_t* staging) = 0;
  // Writer: one write of up to `count` staged bytes.  A line that must not
  // be written without room waits for it first; a result of WouldBlock
  // means the next pass tries again, after the line's wait for room.
  virtual platform::IoResult WriteSome(ThreadShared& s, const std::uint8_t* bytes,
                                       std::int32_t count) = 0;
  // Writer: run once on the writer thread before its first write.
  virtual void WriterStarts() {}

  // Reopening a line without a port starts its threads again.
  void Reopen() override;
  // A driver's own per-start state is set by its override, which runs this
  // one first.
  void ResetLineState() override;
  // A write failure's code goes into ErrorText once every thread has
  // ended, so ErrorText is never written by two threads; a driver's
  // override runs this one too.
  void ThreadsStopped(bool allEnded) override;

  // Reader: a Receive of at most kReceiveBytes; a read that moved no bytes
  // because the line ended ends the connection (EndLine).
  platform::IoResult ReceiveFromLine(ThreadShared& s);
  // Ends the connection after a read of the line that moved no bytes: the
  // line was closed by the other side ("Error in communications(1)" in
  // ErrorText) or failed ("(2)" with the platform's code).  A read that
  // would only have waited (WouldBlock) ends nothing.
  void EndLine(const platform::IoResult& r);
  // Marks the line gone and wakes the main thread's wait.
  void LoseConnection();

  std::atomic<bool> Connected{true};
  // A write failed for good: the writer writes nothing more.
  std::atomic<bool> SendBroken{false};

 private:
  // The failed write's code, for ErrorText once the threads have stopped.
  std::atomic<int> SendError{0};
};
