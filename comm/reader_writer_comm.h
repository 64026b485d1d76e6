#pragma once
// A line served by two threads, a reader that fills RecvBuffer and a writer
// that drains SendBuffer (the telnet and the standard-I/O lines).  Starting
// and stopping the pair is the same for both and lives here; a driver
// brings the two loops and its line.
#include <atomic>
#include <cstdint>
#include <memory>

#include "comm/comm_thread.h"
#include "comm/queued_comm.h"

class ReaderWriterComm : public QueuedComm {
 public:
  static constexpr int kStopWaitMs = 1000;  // per thread, in StopThreads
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
  void SetThreadProcs(ThreadEntry reader, ThreadEntry writer) override;

  // Makes the queues, events, locks and both threads.  False when one could
  // not be made (what was made stays until StopThreads) or when the threads
  // are already running.  Without thread procedures (a line made outside
  // the dispatch) the threads run this object's loops directly.
  bool StartThreads();
  // Asks both threads to finish, waits for them and releases everything
  // StartThreads made.  Harmless when nothing is running.
  void StopThreads() override;

  // The thread bodies (run through ReaderThreadEntry / WriterThreadEntry).
  virtual void ReaderLoop() = 0;
  virtual void WriterLoop() = 0;

 protected:
  // The driver's own per-start state, set before the threads start.
  virtual void ResetLineState() {}
  // After a stop: `allEnded` when both threads finished in time.
  virtual void ThreadsStopped(bool allEnded) { (void)allEnded; }
  // Asked by GetBufferStatus before it reads the counts.
  virtual void ProdThreads() {}
  // Marks the line gone and wakes the main thread's wait.
  void LoseConnection();

  ThreadEntry ReaderProc = nullptr;
  ThreadEntry WriterProc = nullptr;
  bool ThreadsStarted = false;
  std::atomic<bool> Connected{true};
  std::atomic<bool> Terminate{false};
  std::unique_ptr<CommEvent> WriterDone;
  std::unique_ptr<CommEvent> ReaderDone;
  // Set by StopThreads: wakes the writer while it waits for room on the
  // line (SendWake would wake it for every byte the door queues).
  std::unique_ptr<CommEvent> StopWake;
  std::unique_ptr<CommThread> WriterThread;
  std::unique_ptr<CommThread> ReaderThread;
  // Bytes the writer has taken from SendBuffer and not yet sent; they
  // count as queued (GetBufferStatus, DrainOutput).
  std::atomic<std::int32_t> StagedUnsent{0};

 private:
  void ReleaseThreadObjects();
};
