#pragma once
// What every driver shares: a receive queue its reader thread fills and a
// send queue drained by its writer thread (a serial line's one port thread
// does both), each queue with its own lock (the door puts into the send
// queue without it: it is that queue's one producer), with a wake event
// for the thread on each side.  The main thread's operations on the
// queues, the start and stop of the threads, the reader thread's loop and
// its one way of queueing what it read live here; a driver adds its line:
// the reader's wait on it and what to do with what the wait reported, a
// read, and (ReaderWriterComm) its writer.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "comm/byte_queue.h"
#include "comm/comm_event.h"
#include "comm/comm_object.h"
#include "comm/comm_thread.h"
#include "comm/thread_entry.h"
#include "platform/io_result.h"

class QueuedComm;

// What one start of the threads makes and the main thread shares with them:
// the queues, their locks, the wake events and the stop.  The threads are
// handed it when they start and reach it only through that, never through
// their driver's pointer to it, so that a thread that does not finish when
// stopped (stuck inside the system) keeps what it uses: StopThreads then
// leaves it to that thread instead of freeing it, and the thread ends at
// its own stop flag whenever the system lets it go.
struct ThreadShared {
  ThreadShared(QueuedComm& line, std::int32_t sendBytes);
  ThreadShared(const ThreadShared&) = delete;
  ThreadShared& operator=(const ThreadShared&) = delete;

  // Makes the events (WriterDone only with `writerThread`); false when one
  // could not be made.
  bool MakeEvents(bool writerThread);

  QueuedComm& Line;  // whose loops the threads run
  ByteQueue RecvBuffer;
  // Filled by the main thread without the lock (it is the queue's only
  // producer); the sending thread takes from it, and the main thread's
  // purge empties it, under SendLock.
  ByteQueue SendBuffer;
  std::mutex RecvLock;
  std::mutex SendLock;
  CommEvent SendWake;
  CommEvent RecvWake;
  // Set by StopThreads: wakes a thread that waits for something else than
  // its wake event (room on the line, a broken line's stop).
  CommEvent StopWake;
  CommEvent ReaderDone;
  CommEvent WriterDone;  // none without a writer thread
  // Set by StopThreads: every loop ends at its next look.
  std::atomic<bool> Terminate{false};
  // The receiving thread found RecvBuffer full and waits for the door to
  // take bytes.
  bool ReaderStalled = false;  // under RecvLock
};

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

  // Also asks the threads to look at the line (ProdThreads); bytes the
  // writer has taken from the queue and not yet sent count as queued.
  BufferStatus GetBufferStatus() override;
  // The reader watches the line itself and queues what arrives, so a look
  // at the count is enough.
  bool CharAvailable() override;
  // Waits for room only under back-pressure, while the carrier holds.
  void SendBlock(const char* buffer, std::int32_t count, std::int32_t& sent) override;
  // Waits until `count` bytes are queued or the carrier is gone.
  void ReadBlock(char* buffer, std::int32_t count, std::int32_t& got) override;
  void PurgeOutput() override;
  void PurgeInput() override;
  // true opens the line again as it was opened (Reopen); false restarts
  // the threads alone.  InitFailed tells how it went.
  void ResumeCom(bool reopen) override;
  // The entries the threads start on; each is handed the threads' shared
  // state, which names this object.  A driver with one thread starts only
  // the reader entry.  None given: the dispatch's own (thread_entry.h),
  // which a driver also starts with.
  void SetThreadProcs(ThreadEntry reader, ThreadEntry writer) override;

  // Makes the shared state and the driver's threads.  False when one could
  // not be made (what was made stays until StopThreads) or when the
  // threads are already running.
  bool StartThreads();
  // Asks the threads to finish, waits up to kStopWaitMs for each and
  // releases everything StartThreads made.  A thread that does not finish
  // in time is let go of, and what it shares is left to it (ThreadShared).
  // Harmless when nothing is running.
  void StopThreads() override;

  // The reader thread's body: the driver's wait on the line, then what it
  // does with what the wait reported, pass after pass until the stop; the
  // wait leaves the line out while RecvBuffer is full.  Ends by setting
  // ReaderDone.
  void ReaderLoop(ThreadShared& s);
  // The writer thread's body, ending by setting WriterDone; none for a
  // driver with one thread.
  virtual void WriterLoop(ThreadShared& s) { (void)s; }

 protected:
  // `writerThread`: the driver runs a writer thread beside its reader;
  // `sendBytes`: the capacity of its send queue.
  explicit QueuedComm(bool writerThread, std::int32_t sendBytes = kBufferBytes)
      : HasWriterThread(writerThread), SendBufferBytes(sendBytes) {}

  // Reader: waits for the line (not for its bytes when `full`) or RecvWake
  // and returns what the wait reported, for ServeLine.
  virtual int WaitForLine(ThreadShared& s, bool full) = 0;
  // Reader: acts on what WaitForLine reported.
  virtual void ServeLine(ThreadShared& s, int ready) = 0;
  // Reader: one read of the line into `block`, at most `count` bytes.
  virtual platform::IoResult ReadSome(std::uint8_t* block, std::int32_t count) = 0;
  // Reader: what of `count` bytes just read goes into RecvBuffer, kept at
  // the front of `block`; all of them unless the line has a protocol.
  virtual std::int32_t KeepReceived(ThreadShared& s, std::uint8_t* block, std::int32_t count);
  // Reader: a wait for RecvWake alone, for a line with nothing to watch;
  // returns 0 (nothing on the line).
  int WaitForRecvWake(ThreadShared& s);
  // Reader: one read of at most `most` bytes, what it kept queued in
  // RecvBuffer and the main thread woken for it.  Returns the read's
  // result (WouldBlock, reading nothing, when RecvBuffer is full).
  platform::IoResult Receive(ThreadShared& s, std::int32_t most);

  // ResumeCom(true): the line opened again as it was.
  virtual void Reopen() = 0;
  // The driver's own per-start state, set before the threads start.
  virtual void ResetLineState() {}
  // After a stop: `allEnded` when every thread finished in time.
  virtual void ThreadsStopped(bool allEnded) { (void)allEnded; }
  // Asked by GetBufferStatus before it reads the counts.
  virtual void ProdThreads() {}
  // ReadBlock is about to wait for bytes that are not queued yet.
  virtual void ReceiveWanted() {}
  // A driver whose port has queues of its own empties them with ours.
  virtual void PurgePortOutput() {}
  virtual void PurgePortInput() {}

  // The sending thread took bytes out of SendBuffer: a main thread waiting
  // for room is woken once the room it waits for is there.
  void SendRoomMade(ThreadShared& s);

  // None while the threads are stopped.
  std::unique_ptr<ThreadShared> Shared;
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
  // Bytes the sending thread has taken from SendBuffer and not yet sent;
  // they count as queued (GetBufferStatus, DrainOutput).
  std::atomic<std::int32_t> StagedUnsent{0};

 private:
  // Under RecvLock, after the door took bytes: whether the receiving thread
  // was waiting for room (then it must be woken); clears the note.
  bool TakeReaderStall();
  // Reader: notes under RecvLock whether RecvBuffer is full; returns it.
  bool NoteReaderStall(ThreadShared& s);

  const bool HasWriterThread;
  const std::int32_t SendBufferBytes;
  ThreadEntry ReaderProc = ReaderThreadEntry;
  ThreadEntry WriterProc = WriterThreadEntry;
  bool ThreadsStarted = false;
  std::unique_ptr<CommThread> ReaderThread;
  std::unique_ptr<CommThread> WriterThread;
};
