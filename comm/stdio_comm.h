#pragma once
// The line to a caller whose board runs the door on standard input and
// output and does the telnet (or SSH) protocol itself.  The bytes pass
// unchanged both ways: no announcements, no option answers, no doubling of
// 255.  A reader thread reads standard input into RecvBuffer; a writer
// thread writes what the door queued in SendBuffer to standard output.  The
// door's main thread only queues, takes and asks.
//
// The carrier holds until standard input reaches its end or fails, or
// standard output reports a broken pipe, a hang-up or an I/O error.  The
// descriptors belong to the board: their file status flags are never
// changed (see platform/stdio_line.h), and Close only lets go of the
// door's references, pointing descriptors 0 and 1 at the null device so the
// board sees the door's output end.  Standard input that is a terminal (a
// board reading the master side of a pseudo-terminal) is in raw mode while
// the threads run, so each key arrives as it is typed and nothing is
// echoed; the board's mode is put back whenever they stop.
//
// Both threads sleep in poll() until there is something to do, so an idle
// line costs nothing; the reader wakes the main thread's input wait as soon
// as bytes arrive or the line goes.
#include <atomic>
#include <cstdint>
#include <memory>

#include "comm/byte_queue.h"
#include "comm/comm_event.h"
#include "comm/comm_lock.h"
#include "comm/reader_writer_comm.h"
#include "platform/stdio_line.h"

class StdioComm : public ReaderWriterComm {
 public:
  static constexpr std::int32_t kReceiveBytes = 1024;  // most taken by one read

  // The streams the line is read from and written to; the door uses
  // standard input and output, tests hand in pipes or sockets.
  explicit StdioComm(platform::StreamHandle input = platform::StandardInput(),
                     platform::StreamHandle output = platform::StandardOutput());
  ~StdioComm() override;

  // Takes over the two streams given at construction and starts the
  // threads; the handle is not used (the door passes none).
  void OpenHandle(CommHandle handle) override;
  bool Carrier() override;
  // The input stream while the line is open, none before and after.
  CommHandle GetHandle() override;
  // Stops the threads, marks the carrier gone and lets go of both
  // streams (the hang-up a door on standard I/O can give).
  void Close() override;

  void ReaderLoop() override;
  void WriterLoop() override;

 protected:
  void ResetLineState() override;
  void ThreadsStopped(bool allEnded) override;

 private:
  // One read of standard input into RecvBuffer; notes its end or failure.
  void ReceiveOnce();
  // Moves everything queued in SendBuffer into `staging`; returns the count.
  std::int32_t Stage(std::uint8_t* staging);

  const platform::StreamHandle InputStream;
  const platform::StreamHandle OutputStream;
  platform::StdioEnd Input;   // set by OpenHandle
  platform::StdioEnd Output;  // set by OpenHandle
  bool Opened = false;        // OpenHandle ran and Close has not

  // A write failed for good: the writer writes nothing more.  The code
  // goes into ErrorText once the threads have stopped.
  std::atomic<bool> OutputBroken{false};
  std::atomic<int> WriteError{0};
  // Standard input is a terminal the door has put in raw mode.
  bool TerminalTaken = false;
};
