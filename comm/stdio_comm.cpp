// The standard input/output line: open and close, the operations the door
// calls on the main thread, and the two thread bodies.
#include "comm/stdio_comm.h"

#include <algorithm>

#include "platform/process.h"
#include "platform/wait.h"

StdioComm::StdioComm(platform::StreamHandle input, platform::StreamHandle output)
    : InputStream(input), OutputStream(output) {}

StdioComm::~StdioComm() { StopThreads(); }

void StdioComm::OpenHandle(CommHandle) {
  Input = platform::StdioEndOf(InputStream);
  Output = platform::StdioEndOf(OutputStream);
  Opened = true;
  InitFailed = !StartThreads();
}

bool StdioComm::Carrier() { return Connected.load(std::memory_order_acquire); }

CommHandle StdioComm::GetHandle() { return Opened ? platform::AsLine(InputStream) : CommHandle(); }

// The board owns the connection; the most a door on standard I/O can do to
// hang up is to let go of its ends, so the board reads the end of the
// door's output (and its input is no longer read by anyone here).
void StdioComm::Close() {
  if (!Opened) return;
  StopThreads();
  platform::StdioReleaseEnds(InputStream, OutputStream);
  Opened = false;
  Connected.store(false, std::memory_order_release);
}

void StdioComm::ResetLineState() {
  ReaderWriterComm::ResetLineState();
  OutputBroken.store(false, std::memory_order_release);
  if (!TerminalTaken && platform::StdioTakeTerminal(Input.stream)) {
    TerminalTaken = true;
    // A crash runs no exit procedure: the fatal-signal handler gives the
    // board its terminal mode back.  The hook is free here, since a door on
    // standard I/O has no local console (whose hook it would otherwise be).
    platform::SetFatalSignalHook(platform::StdioEmergencyGiveBackTerminal);
  }
}

// The write failure's code is taken only once the writer has ended, so
// ErrorText is never written by two threads.
void StdioComm::ThreadsStopped(bool allEnded) {
  if (TerminalTaken) {
    platform::SetFatalSignalHook(nullptr);
    platform::StdioGiveBackTerminal();
    TerminalTaken = false;
  }
  if (!allEnded) return;
  const int error = WriteError.exchange(0, std::memory_order_acq_rel);
  if (error != 0 && ErrorText.empty()) {
    ErrorText = CommErrorText("Error in communications(2), #", error);
  }
}

// Reader thread.  It waits on standard input (left out while RecvBuffer is
// full), on trouble reported by standard output and on RecvWake; once the
// line is gone it only waits for the stop.
void StdioComm::ReaderLoop() {
  int ready = 0;
  while (!Terminate.load(std::memory_order_acquire)) {
    if ((ready & platform::kStdioOutputGone) != 0 && Connected.load(std::memory_order_acquire)) {
      // The board no longer reads what the door writes.
      ErrorText = CommErrorText("Error in communications(1), #", 0);
      LoseConnection();
    }
    if ((ready & platform::kStdioInputReady) != 0 && Connected.load(std::memory_order_acquire)) {
      ReceiveOnce();
    }
    if (Terminate.load(std::memory_order_acquire)) break;

    bool stalled = false;
    {
      CommLockHold hold(*RecvLock);
      stalled = RecvBuffer->Free() == 0;
      ReaderStalled = stalled;
    }
    if (!Connected.load(std::memory_order_acquire)) {
      // A descriptor at its end reports ready for ever: nothing to watch.
      ready = 0;
      if (RecvWake->WaitFor(kWakeMs)) RecvWake->Reset();
      continue;
    }
    ready = platform::WaitStdioInput(stalled ? platform::StdioEnd() : Input, Output,
                                     RecvWake->Platform(), kWakeMs);
    if ((ready & platform::kStdioWakeSet) != 0) RecvWake->Reset();
  }
  ReaderDone->Set();
}

void StdioComm::ReceiveOnce() {
  // Only the reader puts, so the free count can only grow meanwhile, and
  // the scratch block is the reader's alone.
  const std::int32_t room = std::min(RecvBuffer->Free(), kReceiveBytes);
  if (room <= 0) return;
  std::uint8_t* block = RecvBuffer->Scratch();
  const platform::IoResult r = platform::StdioRead(Input, block, room);
  if (r.count == 0) {
    LineEnded(r);
    return;
  }
  {
    CommLockHold hold(*RecvLock);
    RecvBuffer->Put(block, r.count);
  }
  platform::SetInputWake();
}

// Writer thread.  Bytes move from SendBuffer into the staging block and
// leave it through as many writes as the output takes; each write follows
// a bounded wait for room, so a board that stops reading holds the writer
// in poll(), where the stop reaches it.
void StdioComm::WriterLoop() {
  platform::StdioNoBrokenPipeSignal();
  // The queue's scratch block, as large as the queue and the writer's alone.
  std::uint8_t* const staging = SendBuffer->Scratch();
  std::int32_t head = 0;
  std::int32_t tail = 0;
  while (!Terminate.load(std::memory_order_acquire)) {
    if (OutputBroken.load(std::memory_order_acquire)) {
      StopWake->WaitFor(kWakeMs);
      continue;
    }
    if (head == tail) {
      head = 0;
      tail = Stage(staging);
      if (tail == 0) {
        // Stage reset SendWake: a stop that set it just before must not be
        // lost, so the stop flag is looked at again before the wait.
        if (Terminate.load(std::memory_order_acquire)) break;
        SendWake->WaitFor(kWakeMs);
        continue;
      }
    }
    const int ready = platform::WaitStdioOutput(Output, StopWake->Platform(), kWakeMs);
    if ((ready & platform::kStdioOutputReady) == 0) continue;
    const platform::IoResult r = platform::StdioWrite(Output, staging + head, tail - head);
    if (!r.Failed()) {  // a write that could not go ahead is tried after the next wait
      head += r.count;
      StagedUnsent.store(tail - head, std::memory_order_release);
      continue;
    }
    // Broken pipe, hang-up or I/O error: stop writing instead of failing
    // again and again.
    head = tail = 0;
    StagedUnsent.store(0, std::memory_order_release);
    WriteError.store(r.code, std::memory_order_release);
    OutputBroken.store(true, std::memory_order_release);
    LoseConnection();
  }
  WriterDone->Set();
}

std::int32_t StdioComm::Stage(std::uint8_t* staging) {
  CommLockHold hold(*SendLock);
  SendWake->Reset();
  const std::int32_t taken = SendBuffer->Get(staging, SendBuffer->Capacity(), true);
  StagedUnsent.store(taken, std::memory_order_release);
  if (taken > 0) SendRoomMade();
  return taken;
}
