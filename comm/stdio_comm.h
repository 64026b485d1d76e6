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
#include <cstdint>

#include "comm/reader_writer_comm.h"
#include "platform/stdio_line.h"

class StdioComm : public ReaderWriterComm {
 public:
  // The streams the line is read from and written to; the door uses
  // standard input and output, tests hand in pipes or sockets.
  explicit StdioComm(platform::StreamHandle input = platform::StandardInput(),
                     platform::StreamHandle output = platform::StandardOutput());
  ~StdioComm() override;

  // Takes over the two streams given at construction and starts the
  // threads; the handle is not used (the door passes none).
  void OpenHandle(CommHandle handle) override;
  // The input stream while the line is open, none before and after.
  CommHandle GetHandle() override;
  // Stops the threads, marks the carrier gone and lets go of both
  // streams (the hang-up a door on standard I/O can give).
  void Close() override;

 protected:
  void ResetLineState() override;
  void ThreadsStopped(bool allEnded) override;

  // Reader: standard input (left out while RecvBuffer is full), trouble
  // reported by standard output, and RecvWake; once the line is gone only
  // RecvWake.
  int WaitForLine(ThreadShared& s, bool full) override;
  // Reader: the end of a board that no longer reads the door's output, or
  // a read of standard input.
  void ServeLine(ThreadShared& s, int ready) override;
  platform::IoResult ReadSome(std::uint8_t* block, std::int32_t count) override;

  // Writer: everything queued in SendBuffer.
  std::int32_t TakeToSend(ThreadShared& s, std::uint8_t* staging) override;
  // Writer: a bounded wait for room, then a write, so a board that stops
  // reading holds the writer in poll(), where the stop reaches it.
  platform::IoResult WriteSome(ThreadShared& s, const std::uint8_t* bytes,
                               std::int32_t count) override;
  // A write into a pipe nobody reads fails instead of raising a signal.
  void WriterStarts() override;

 private:
  const platform::StreamHandle InputStream;
  const platform::StreamHandle OutputStream;
  platform::StdioEnd Input;   // set by OpenHandle
  platform::StdioEnd Output;  // set by OpenHandle
  bool Opened = false;        // OpenHandle ran and Close has not

  // Standard input is a terminal the door has put in raw mode.
  bool TerminalTaken = false;
};
