#pragma once
// The line to a caller who reached the board over telnet: a connected TCP
// socket handed over by the board.  A reader thread receives into RecvBuffer
// (through the telnet receive filter, answering option requests); a writer
// thread sends what the door queued in SendBuffer, every 255 doubled.  The
// door's main thread only queues, takes and asks.
//
// Both threads sleep in poll() until there is something to do, so an idle
// line costs nothing; the reader wakes the main thread's input wait as soon
// as bytes arrive or the connection goes.
//
// While the door has the socket, small sends leave at once (TCP_NODELAY):
// with Nagle's algorithm the last small segment of a redraw would wait for
// the caller's delayed acknowledgement.  The board's own setting is read
// when the door takes the socket and put back whenever the threads stop
// (every end of the door passes there), so the board gets the socket back
// as it left it.  A socket that has no such setting is used as it is.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "comm/reader_writer_comm.h"
#include "comm/telnet_filter.h"

class TelnetComm : public ReaderWriterComm {
 public:
  // While the door streams, the writer is woken once half of the send
  // queue is queued and then takes all that is queued, escaped into its
  // staging block (the queue's scratch block, as large as the queue), and
  // sends that in as few sends as the socket takes; the door, once it has
  // to wait for room, waits for half the queue.  Each wake of a thread on
  // another processor, and each send (it wakes the caller's side), costs
  // more than a block's copy.
  static constexpr std::int32_t kSendBufferBytes = 262144;
  static constexpr std::int32_t kStagingBytes = kSendBufferBytes;  // the writer's escaped block

  TelnetComm() : ReaderWriterComm(kSendBufferBytes) { SendRoomWanted = kSendBufferBytes / 2; }
  ~TelnetComm() override;

  void OpenHandle(CommHandle handle) override;
  // The connection holds.  Each look also asks the reader to try a receive
  // on its next pass (ReadPending), which costs no system call.
  bool Carrier() override;
  CommHandle GetHandle() override;
  void Close() override;

  // TERMINAL-TYPE and NAWS, asked through the receive filter (telnet_filter.h).
  bool AskClientTerminal() override;
  TerminalTold ClientTerminalTold() override;
  void EndClientQuestions() override;

 protected:
  void ResetLineState() override;
  void ThreadsStopped(bool allEnded) override;
  // A look at the counts also asks both threads to look at the socket.
  void ProdThreads() override;

  // Reader: the socket (left out while the connection is gone or
  // RecvBuffer is full) and RecvWake.  The first pass of a start does not
  // wait, so a handle that is no socket at all is noticed at once.
  int WaitForLine(ThreadShared& s, bool full) override;
  // Reader: a receive when the socket was ready or one was asked for
  // (ReadPending); a failed receive also ends the threads: nothing more
  // will come.
  void ServeLine(ThreadShared& s, int ready) override;
  platform::IoResult ReadSome(std::uint8_t* block, std::int32_t count) override;
  // Reader: through the receive filter, its answers queued for the writer.
  std::int32_t KeepReceived(ThreadShared& s, std::uint8_t* block, std::int32_t count) override;

  // Writer: the option answers and as much of SendBuffer as fits once
  // escaped, after a moment's wait for a streaming door's queue to fill.
  std::int32_t TakeToSend(ThreadShared& s, std::uint8_t* staging) override;
  // Writer: a send; when the socket has no room, the wait for it.
  platform::IoResult WriteSome(ThreadShared& s, const std::uint8_t* bytes,
                               std::int32_t count) override;

 private:
  // Writer: while the door streams, waits a moment at a time for the queue
  // to fill, so that the next send is a large one.
  void SettleStream(ThreadShared& s);
  // Moves the option answers and as much of SendBuffer as fits once escaped
  // into `staging` (escaped straight from the queue); returns the number of
  // bytes staged.
  std::int32_t Stage(ThreadShared& s, std::uint8_t* staging);
  // Option commands for the writer, sent before what the door queues next.
  void QueueAnswers(ThreadShared& s, const std::string& answers);
  // TCP_NODELAY on for the door's session, and the board's value back.
  void TakeNoDelay();
  void GiveBackNoDelay();

  std::atomic<bool> ReadPending{true};
  bool FirstPass = true;          // the reader's own: no wait before its first receive
  CommHandle Line;                // as the board handed it over; none after Close
  platform::SocketHandle Socket;  // the same socket, usable by the socket library

  // The reader's receive filter; its state carries across receives.  The
  // reader holds FilterLock while it filters, the main thread while it
  // asks about the caller's terminal or reads what was told.
  telnet::ReceiveFilter Filter;
  std::mutex FilterLock;
  // Option answers waiting for the writer, under SendLock.  They go out
  // between whole escaped sequences, never inside a doubled 255.
  std::string AnswersOut;
  // The reader's own answers of one receive, before they join AnswersOut.
  std::string ReaderAnswers;
  // TCP_NODELAY is the door's; BoardNoDelay is the value to put back.
  bool NoDelayTaken = false;
  bool BoardNoDelay = false;
};
