// The telnet line: open and close, the operations the door calls on the
// main thread, and its steps of the reader and writer loops.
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

bool TelnetComm::Carrier() {
  if (!ReaderWriterComm::Carrier()) return false;
  ReadPending.store(true, std::memory_order_relaxed);
  return true;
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
  if (Shared == nullptr) return;
  Shared->RecvWake.Set();
  Shared->SendWake.Set();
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

void TelnetComm::ThreadsStopped(bool allEnded) {
  ReaderWriterComm::ThreadsStopped(allEnded);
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
  ReadPending.store(true, std::memory_order_release);
  FirstPass = true;
}

int TelnetComm::WaitForLine(ThreadShared& s, bool full) {
  if (FirstPass) {
    FirstPass = false;
    return 0;
  }
  if (!Connected.load(std::memory_order_acquire) || full) {
    // Nothing to watch on the socket: a closed one would report readable
    // for ever, and a full buffer has no room.  Wait for the door.
    return WaitForRecvWake(s);
  }
  const int ready = platform::WaitSocket(Socket, false, s.RecvWake.Platform(), kWakeMs);
  if ((ready & platform::kEventSet) != 0) s.RecvWake.Reset();
  return ready;
}

void TelnetComm::ServeLine(ThreadShared& s, int ready) {
  const bool pending = ReadPending.exchange(false, std::memory_order_acq_rel);
  if (!Connected.load(std::memory_order_acquire)) return;
  if ((ready & platform::kSocketReady) == 0 && !pending) return;
  if (ReceiveFromLine(s).Failed()) s.Terminate.store(true);
}

platform::IoResult TelnetComm::ReadSome(std::uint8_t* block, std::int32_t count) {
  return platform::SocketReceive(Socket, block, count);
}

std::int32_t TelnetComm::KeepReceived(ThreadShared& s, std::uint8_t* block, std::int32_t count) {
  ReaderAnswers.clear();
  std::size_t kept = 0;
  bool told = false;
  {
    std::lock_guard<std::mutex> hold(FilterLock);
    kept = Filter.Feed(block, static_cast<std::size_t>(count), block, ReaderAnswers);
    told = Filter.TakeToldChange();
  }
  QueueAnswers(s, ReaderAnswers);
  // The main thread may wait for what the client told; keys wake it once
  // they are queued.
  if (told && kept == 0) platform::SetInputWake();
  return static_cast<std::int32_t>(kept);
}

void TelnetComm::QueueAnswers(ThreadShared& s, const std::string& answers) {
  if (answers.empty()) return;
  {
    std::lock_guard<std::mutex> hold(s.SendLock);
    if (AnswersOut.size() + answers.size() <= kAnswersCap) AnswersOut += answers;
  }
  s.SendWake.Set();
}

bool TelnetComm::AskClientTerminal() {
  if (Shared == nullptr) return false;  // no threads: no line
  std::string questions;
  {
    std::lock_guard<std::mutex> hold(FilterLock);
    Filter.AskTerminal(questions);
  }
  QueueAnswers(*Shared, questions);
  return true;
}

TerminalTold TelnetComm::ClientTerminalTold() {
  std::lock_guard<std::mutex> hold(FilterLock);
  return Filter.Told();
}

void TelnetComm::EndClientQuestions() {
  if (Shared == nullptr) return;
  std::string commands;
  {
    std::lock_guard<std::mutex> hold(FilterLock);
    Filter.EndAsking(commands);
  }
  QueueAnswers(*Shared, commands);
}

std::int32_t TelnetComm::TakeToSend(ThreadShared& s, std::uint8_t* staging) {
  SettleStream(s);
  std::int32_t tail = Stage(s, staging);
  if (tail == 0) {
    // Only now, with nothing to send, is SendWake reset: while the writer
    // is busy the door's puts find it set and cost no system call.  A put
    // between the reset and this look is seen here.
    s.SendWake.Reset();
    tail = Stage(s, staging);
  }
  return tail;
}

platform::IoResult TelnetComm::WriteSome(ThreadShared& s, const std::uint8_t* bytes,
                                         std::int32_t count) {
  const platform::IoResult r = platform::SocketSend(Socket, bytes, count);
  if (r.error == platform::IoError::WouldBlock) {
    // The caller is not taking bytes: sleep until the socket has room.
    platform::WaitSocket(Socket, true, s.StopWake.Platform(), kWakeMs);
  }
  return r;
}

void TelnetComm::SettleStream(ThreadShared& s) {
  const std::int32_t seen = s.SendBuffer.Used();
  if (seen < kStreamBytes || seen >= kCoalesceBytes) return;
  SendWakeAt.store(kCoalesceBytes);
  s.SendWake.Reset();
  // A put that found the old threshold set SendWake before the reset; the
  // look below finds its bytes.  A stop sets SendWake too.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (s.SendBuffer.Used() < kCoalesceBytes && !s.Terminate.load()) {
    s.SendWake.Platform()->WaitMicroseconds(kSettleMicroseconds);
  }
  SendWakeAt.store(0);
}

std::int32_t TelnetComm::Stage(ThreadShared& s, std::uint8_t* staging) {
  // The staging block is the queue's scratch block.
  static_assert(kStagingBytes <= kSendBufferBytes);
  std::size_t tail = 0;
  std::size_t taken = 0;
  {
    // The door queues without the lock meanwhile; only a purge or a look
    // at the counts waits for this.
    std::lock_guard<std::mutex> hold(s.SendLock);
    if (!AnswersOut.empty()) {
      tail = AnswersOut.size();
      std::memcpy(staging, AnswersOut.data(), tail);
      AnswersOut.clear();
    }
    const ByteQueue::Runs runs = s.SendBuffer.Front();
    for (const ByteQueue::Run& run : {runs.first, runs.second}) {
      std::size_t escaped = 0;
      tail += telnet::EscapeOutgoing(run.bytes, static_cast<std::size_t>(run.count), staging + tail,
                                     kStagingBytes - tail, &escaped);
      taken += escaped;
      if (escaped < static_cast<std::size_t>(run.count)) break;  // the block is full
    }
    s.SendBuffer.Remove(static_cast<std::int32_t>(taken));
    // Still queued as far as the door can tell, until sent.
    StagedUnsent.store(static_cast<std::int32_t>(tail), std::memory_order_release);
  }
  if (taken > 0) SendRoomMade(s);
  return static_cast<std::int32_t>(tail);
}
