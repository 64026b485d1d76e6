#pragma once
// A line served by two threads, a reader that fills RecvBuffer and a writer
// that drains SendBuffer (the telnet and the standard-I/O lines): a line
// without a port or a modem.  What such a line answers about its port, its
// carrier and its counts is the same for both and lives here; a driver
// brings the two loops and its line.
#include <atomic>
#include <cstdint>
#include <memory>

#include "comm/queued_comm.h"
#include "platform/io_result.h"

class ReaderWriterComm : public QueuedComm {
 public:
  // What a line without a modem reports as its speed.
  static constexpr std::int32_t kBaudRate = 115200;

  // A line without a port: nothing to open or set, the threads are all.
  bool OpenPort(std::uint8_t port, std::int32_t baud, std::uint8_t dataBits, char parity,
                std::uint8_t stopBits) override;
  bool OpenPortNumber(std::uint8_t port) override;
  void GetModemStatus(std::uint8_t& lineStatus, std::uint8_t& modemStatus) override;
  void SetLine(std::int32_t baud, char parity, std::uint8_t dataBits,
               std::uint8_t stopBits) override;
  std::int32_t GetBaudRate() override;
  // The reader watches the line itself and queues what arrives, so a look
  // at the count is enough.
  bool CharAvailable() override;
  // Bytes the writer has staged and not yet sent count as still queued.
  void GetBufferStatus(std::int32_t& recvFree, std::int32_t& sendFree, std::int32_t& recvUsed,
                       std::int32_t& sendUsed) override;
  // Dropping DTR hangs up: the line is closed.
  void SetDtr(bool on) override;
  // Nothing to reopen without a port: true restarts the threads as an open
  // does (InitFailed tells how it went), false restarts them alone.
  void ResumeCom(bool reopen) override;

 protected:
  explicit ReaderWriterComm(std::int32_t sendBytes = kBufferBytes) : QueuedComm(true, sendBytes) {}

  // A driver's own per-start state is set by its override, which runs this
  // one first.
  void ResetLineState() override;
  // Asked by GetBufferStatus before it reads the counts.
  virtual void ProdThreads() {}
  // Marks the line gone and wakes the main thread's wait.
  void LoseConnection();
  // After a read of the line that moved no bytes: true when the line has
  // ended, closed by the other side ("Error in communications(1)") or
  // failed ("(2)" with the platform's code), which ErrorText then says and
  // the connection is lost; false when the read would only have waited.
  bool LineEnded(const platform::IoResult& r);

  std::atomic<bool> Connected{true};
  // Bytes the writer has taken from SendBuffer and not yet sent; they
  // count as queued (GetBufferStatus, DrainOutput).
  std::atomic<std::int32_t> StagedUnsent{0};
};
