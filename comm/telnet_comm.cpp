// The telnet line: open and close, the operations the door calls on the
// main thread, and the two thread bodies.
#include "comm/telnet_comm.h"

#include <algorithm>
#include <cstring>

#include "platform/socket.h"
#include "platform/wait.h"

namespace {

// Asked of the socket library once per process; on this platform the start
// is a formality that always succeeds and its shut-down does nothing.
bool g_socketLibraryStarted = false;

// A fresh socket always has room for the announcement; the bound only
// matters for a handle that is not what the drop file claims.
constexpr int kAnnouncementWaitMs = 1000;
// Option answers waiting for the writer are capped: a caller that floods
// requests while not reading gets no more answers instead of growing memory.
constexpr std::size_t kAnswersCap = 4096;
// Every send costs the kernel a wake-up of the receiving side, whatever its
// size, so a long output must leave in large sends; and every wake of the
// writer costs the door's thread a wake of another processor.  When the
// writer comes for the queue and finds the door streaming (kStreamBytes or
// more waiting, less than kCoalesceBytes), it lets the queue fill to
// kCoalesceBytes (half of it): it sleeps until the door has queued that
// much, for at most kSettleMicroseconds, so the tail of an output that
// stops short waits no longer than that, and then takes all that is queued
// at once.  A short output (an echo, a menu) is not held at all: it leaves
// as soon as the writer sees it.
constexpr std::int32_t kStreamBytes = 1024;
constexpr std::int32_t kCoalesceBytes = TelnetComm::kSendBufferBytes / 2;
constexpr long kSettleMicroseconds = 100;

}  // namespace

TelnetComm::~TelnetComm() { StopThreads(); }

void TelnetComm::OpenHandle(CommHandle handle) {
  bool started = true;
  int error = 0;
  if (!g_socketLibraryStarted) {
    g_socketLibraryStarted = true;
    started = platform::SocketLibraryStart(&error);
  }
  Line = handle;
  Socket = platform::BoardSocket(handle);
  Filter.Reset();
  TakeNoDelay();
  // The door echoes what the caller types, sends 8-bit data and needs no
  // go-ahead: the caller's client then sends each key as it is typed.
  std::string announcement;
  Filter.Announce(announcement);
  // Sent before the threads start, so nothing the door or the option
  // answers send can come first.
  platform::SocketSendAll(Socket, announcement.data(), static_cast<int>(announcement.size()),
                          kAnnouncementWaitMs);
  if (!started) {
    ErrorText = CommErrorText("Error in initializing socket, #", error);
    InitFailed = true;
    return;
  }
  InitFailed = !StartThreads();
}

// ReadPending only asks the reader to try a receive on its next pass; it
// costs no system call.
bool TelnetComm::Carrier() {
  if (Connected.load(std::memory_order_acquire)) {
    ReadPending.store(true, std::memory_order_relaxed);
    return true;
  }
  return false;
}

CommHandle TelnetComm::GetHandle() { return Line; }

void TelnetComm::Close() {
  if (!Line.Valid()) return;
  StopThreads();
  platform::SocketShutdown(Socket);
  platform::SocketClose(Socket);
  Line = CommHandle();
  Socket = platform::SocketHandle();
  Connected.store(false, std::memory_order_release);
}

void TelnetComm::ProdThreads() {
  if (RecvWake != nullptr) RecvWake->Set();
  if (SendWake != nullptr) SendWake->Set();
}

void TelnetComm::TakeNoDelay() {
  if (NoDelayTaken || !platform::SocketNoDelay(Socket, &BoardNoDelay)) return;
  NoDelayTaken = platform::SetSocketNoDelay(Socket, true);
}

void TelnetComm::GiveBackNoDelay() {
  if (!NoDelayTaken) return;
  platform::SetSocketNoDelay(Socket, BoardNoDelay);
  NoDelayTaken = false;
}

void TelnetComm::ThreadsStopped(bool) {
  GiveBackNoDelay();
  platform::SocketWatchStop(Socket);
}

void TelnetComm::ResetLineState() {
  ReaderWriterComm::ResetLineState();
  TakeNoDelay();
  platform::SocketWatchStart(Socket);
  AnswersOut.clear();
  AnswersOut.reserve(kAnswersCap);
  ReaderAnswers.clear();
  ReaderAnswers.reserve(kReceiveBytes);
  SendBroken.store(false, std::memory_order_release);
  ReadPending.store(true, std::memory_order_release);
}

// Reader thread.  The first pass tries a receive at once (ReadPending is
// set), so a handle that is no socket at all is noticed without waiting.
void TelnetComm::ReaderLoop() {
  bool socketReady = false;
  while (!Terminate.load()) {
    const bool pending = ReadPending.exchange(false, std::memory_order_acq_rel);
    if (Connected.load(std::memory_order_acquire) && (socketReady || pending)) ReceiveOnce();
    if (Terminate.load()) break;

    bool stalled = false;
    {
      CommLockHold hold(*RecvLock);
      stalled = RecvBuffer->Free() == 0;
      ReaderStalled = stalled;
    }
    socketReady = false;
    if (!Connected.load(std::memory_order_acquire) || stalled) {
      // Nothing to watch on the socket: a closed one would report readable
      // for ever, and a full buffer has no room.  Wait for the door.
      if (RecvWake->WaitFor(kWakeMs)) RecvWake->Reset();
    } else {
      const int ready = platform::WaitSocket(Socket, false, RecvWake->Platform(), kWakeMs);
      socketReady = (ready & platform::kSocketReady) != 0;
      if ((ready & platform::kEventSet) != 0) RecvWake->Reset();
    }
  }
  ReaderDone->Set();
}

void TelnetComm::ReceiveOnce() {
  // Only the reader puts, so the free count can only grow meanwhile, and
  // the scratch block is the reader's alone.
  const std::int32_t room = std::min(RecvBuffer->Free(), kReceiveBytes);
  if (room <= 0) return;
  std::uint8_t* block = RecvBuffer->Scratch();
  const platform::IoResult r = platform::SocketReceive(Socket, block, room);
  if (r.count == 0) {
    // A failed receive also ends the reader: nothing more will come.
    if (r.Failed()) Terminate.store(true);
    LineEnded(r);
    return;
  }
  ReaderAnswers.clear();
  std::size_t kept = 0;
  bool told = false;
  {
    std::lock_guard<std::mutex> hold(FilterLock);
    kept = Filter.Feed(block, static_cast<std::size_t>(r.count), block, ReaderAnswers);
    told = Filter.TakeToldChange();
  }
  if (kept > 0) {
    CommLockHold hold(*RecvLock);
    RecvBuffer->Put(block, static_cast<std::int32_t>(kept));
  }
  // The main thread may wait for keys, or for what the client told.
  if (kept > 0 || told) platform::SetInputWake();
  QueueAnswers(ReaderAnswers);
}

void TelnetComm::QueueAnswers(const std::string& answers) {
  if (answers.empty()) return;
  {
    CommLockHold hold(*SendLock);
    if (AnswersOut.size() + answers.size() <= kAnswersCap) AnswersOut += answers;
  }
  SendWake->Set();
}

bool TelnetComm::AskClientTerminal() {
  if (SendLock == nullptr || SendWake == nullptr) return false;  // no threads: no line
  std::string questions;
  {
    std::lock_guard<std::mutex> hold(FilterLock);
    Filter.AskTerminal(questions);
  }
  QueueAnswers(questions);
  return true;
}

TerminalTold TelnetComm::ClientTerminalTold() {
  std::lock_guard<std::mutex> hold(FilterLock);
  return Filter.Told();
}

void TelnetComm::EndClientQuestions() {
  if (SendLock == nullptr || SendWake == nullptr) return;
  std::string commands;
  {
    std::lock_guard<std::mutex> hold(FilterLock);
    Filter.EndAsking(commands);
  }
  QueueAnswers(commands);
}

// Writer thread.  Bytes move from SendBuffer into the staging block (the
// queue's scratch block, the writer's alone), escaped, and leave it through
// as many sends as the socket takes; a short send keeps the unsent tail, so
// no doubled 255 is ever split or sent twice.
void TelnetComm::WriterLoop() {
  // The staging block is the queue's scratch block.
  static_assert(kStagingBytes <= kSendBufferBytes);
  std::uint8_t* const staging = SendBuffer->Scratch();
  std::int32_t head = 0;
  std::int32_t tail = 0;
  while (!Terminate.load()) {
    if (SendBroken.load(std::memory_order_acquire)) {
      StopWake->WaitFor(kWakeMs);
      continue;
    }
    if (head == tail) {
      head = 0;
      SettleStream();
      tail = Stage(staging);
      if (tail == 0) {
        // Only now, with nothing to send, is SendWake reset: while the
        // writer is busy the door's puts find it set and cost no system
        // call.  A put between the reset and this look is seen here.
        SendWake->Reset();
        tail = Stage(staging);
      }
      if (tail == 0) {
        // SendWake was just reset: a stop that set it just before must be
        // seen here, or the wait would swallow it.
        if (Terminate.load()) break;
        SendWake->WaitFor(kWakeMs);
        continue;
      }
    }
    const platform::IoResult r = platform::SocketSend(Socket, staging + head, tail - head);
    if (r.count > 0) {
      head += r.count;
      StagedUnsent.store(tail - head, std::memory_order_release);
      continue;
    }
    if (r.error == platform::IoError::WouldBlock) {
      // The caller is not taking bytes: sleep until the socket has room.
      platform::WaitSocket(Socket, true, StopWake->Platform(), kWakeMs);
      continue;
    }
    // The connection is gone (reset, closed, or never a socket): stop
    // sending instead of failing again and again.
    head = tail = 0;
    StagedUnsent.store(0, std::memory_order_release);
    SendBroken.store(true, std::memory_order_release);
    LoseConnection();
  }
  WriterDone->Set();
}

void TelnetComm::SettleStream() {
  const std::int32_t seen = SendBuffer->Used();
  if (seen < kStreamBytes || seen >= kCoalesceBytes) return;
  SendWakeAt.store(kCoalesceBytes);
  SendWake->Reset();
  // A put that found the old threshold set SendWake before the reset; the
  // look below finds its bytes.  A stop sets SendWake too.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (SendBuffer->Used() < kCoalesceBytes && !Terminate.load()) {
    SendWake->Platform()->WaitMicroseconds(kSettleMicroseconds);
  }
  SendWakeAt.store(0);
}

std::int32_t TelnetComm::Stage(std::uint8_t* staging) {
  std::size_t tail = 0;
  std::size_t taken = 0;
  {
    // The door queues without the lock meanwhile; only a purge or a look
    // at the counts waits for this.
    CommLockHold hold(*SendLock);
    if (!AnswersOut.empty()) {
      tail = AnswersOut.size();
      std::memcpy(staging, AnswersOut.data(), tail);
      AnswersOut.clear();
    }
    const ByteQueue::Runs runs = SendBuffer->Front();
    for (const ByteQueue::Run& run : {runs.first, runs.second}) {
      std::size_t escaped = 0;
      tail += telnet::EscapeOutgoing(run.bytes, static_cast<std::size_t>(run.count), staging + tail,
                                     kStagingBytes - tail, &escaped);
      taken += escaped;
      if (escaped < static_cast<std::size_t>(run.count)) break;  // the block is full
    }
    SendBuffer->Remove(static_cast<std::int32_t>(taken));
    // Still queued as far as the door can tell, until sent.
    StagedUnsent.store(static_cast<std::int32_t>(tail), std::memory_order_release);
  }
  if (taken > 0) SendRoomMade();
  return static_cast<std::int32_t>(tail);
}
