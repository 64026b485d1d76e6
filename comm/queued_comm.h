#pragma once
// What every driver shares: a receive queue its reader thread fills and a
// send queue drained by its writer thread (a serial line's one port thread
// does both), each queue with its own lock (the door puts into the send
// queue without it: it is that queue's one producer), with a wake event
// for the thread on each side.  The main thread's operations on the queues and the
// start and stop of the threads have one shape in every driver and live
// here; a driver adds its line and the loops its threads run.
#include <atomic>
#include <cstdint>
#include <memory>

#include "comm/byte_queue.h"
#include "comm/comm_event.h"
#include "comm/comm_lock.h"
#include "comm/comm_object.h"
#include "comm/comm_thread.h"
#include "comm/thread_entry.h"

class QueuedComm : public CommObject {
 public:
  // The receive queue, and the send queue unless the driver asks for
  // another size.
  static constexpr std::int32_t kBufferBytes = 32768;
  // The longest a driver thread sleeps when nothing wakes it.  Every wait
  // ends at its event (bytes, room, a stop, the door's prod), so this is
  // only a net under them, long enough that an idle line costs the machine
  // nothing: a board keeps hundreds of idle nodes.
  static constexpr int kWakeMs = 10 * 60 * 1000;
  // How long StopThreads waits for each thread to finish.
  static constexpr int kStopWaitMs = 1000;

  bool CanSend(std::int32_t count) override;
  // One byte; 0 when the carrier went before a byte came.
  char GetChar() override;
  bool SendChar(char c) override;
  // Waits for room only under back-pressure, while the carrier holds.
  void SendBlock(const char* buffer, std::int32_t count, std::int32_t& sent) override;
  // Waits until `count` bytes are queued or the carrier is gone.
  void ReadBlock(char* buffer, std::int32_t count, std::int32_t& got) override;
  void PurgeOutput() override;
  void PurgeInput() override;
  void PauseCom(bool closeLine) override;
  // The entries the threads start on; each is handed this object.  A driver
  // with one thread starts only the reader entry.  None given: the
  // dispatch's own (thread_entry.h), which a driver also starts with.
  void SetThreadProcs(ThreadEntry reader, ThreadEntry writer) override;

  // Makes the queues, events, locks and the driver's threads.  False when
  // one could not be made (what was made stays until StopThreads) or when
  // the threads are already running.
  bool StartThreads();
  // Asks the threads to finish, waits for them and releases everything
  // StartThreads made.  Harmless when nothing is running.
  void StopThreads();

  // The bodies of the driver's threads, run through the entries of
  // SetThreadProcs.  Each ends by setting ReaderDone / WriterDone.
  virtual void ReaderLoop() = 0;
  virtual void WriterLoop() = 0;

 protected:
  // `writerThread`: the driver runs a writer thread beside its reader;
  // `sendBytes`: the capacity of its send queue.
  explicit QueuedComm(bool writerThread, std::int32_t sendBytes = kBufferBytes)
      : HasWriterThread(writerThread), SendBufferBytes(sendBytes) {}

  // The driver's own per-start state, set before the threads start.
  virtual void ResetLineState() {}
  // After a stop: `allEnded` when every thread finished in time.
  virtual void ThreadsStopped(bool allEnded) { (void)allEnded; }
  // A driver whose port has queues of its own empties them with ours.
  virtual void PurgePortOutput() {}
  virtual void PurgePortInput() {}
  // ReadBlock is about to wait for bytes that are not queued yet.
  virtual void ReceiveWanted() {}
  // Under RecvLock, after the door took bytes: whether the receiving thread
  // was waiting for room (then it must be woken); clears the note.
  bool TakeReaderStall();
  // The sending thread took bytes out of SendBuffer: a main thread waiting
  // for room is woken once the room it waits for is there.
  void SendRoomMade();

  std::unique_ptr<ByteQueue> RecvBuffer;
  // Filled by the main thread without the lock (it is the queue's only
  // producer); the sending thread takes from it, and the main thread's
  // purge empties it, under SendLock.
  std::unique_ptr<ByteQueue> SendBuffer;
  std::unique_ptr<CommEvent> SendWake;
  std::unique_ptr<CommEvent> RecvWake;
  std::unique_ptr<CommLock> SendLock;
  std::unique_ptr<CommLock> RecvLock;
  // The receiving thread found RecvBuffer full and waits for the door to
  // take bytes.
  bool ReaderStalled = false;  // under RecvLock
  // The main thread waits in SendBlock until SendBuffer has this much room
  // (0: it does not wait); SendRoomMade wakes it once there is.
  std::atomic<std::int32_t> SenderWaitingFor{0};
  // Once the main thread has to wait for room, it waits for at least this
  // much (up to the queue's capacity), so that the sending thread wakes it
  // once for many texts rather than for every one.  0: for the text alone.
  std::int32_t SendRoomWanted = 0;
  // A sending thread that lets the queue fill sets this: then SendBlock
  // sets SendWake only once SendBuffer holds this many bytes.  0: at every
  // put.
  std::atomic<std::int32_t> SendWakeAt{0};

  // Set by StopThreads: every loop ends at its next look.
  std::atomic<bool> Terminate{false};
  // Set by StopThreads: wakes a thread that waits for something else than
  // its wake event (room on the line, a broken line's stop).
  std::unique_ptr<CommEvent> StopWake;
  std::unique_ptr<CommEvent> ReaderDone;
  std::unique_ptr<CommEvent> WriterDone;  // none without a writer thread

 private:
  void ReleaseThreadObjects();

  const bool HasWriterThread;
  const std::int32_t SendBufferBytes;
  ThreadEntry ReaderProc = ReaderThreadEntry;
  ThreadEntry WriterProc = WriterThreadEntry;
  bool ThreadsStarted = false;
  std::unique_ptr<CommThread> ReaderThread;
  std::unique_ptr<CommThread> WriterThread;
};
