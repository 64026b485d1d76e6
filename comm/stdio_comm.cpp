// The standard input/output line: open and close, the operations the door
// calls on the main thread, and its steps of the reader and writer loops.
#include "comm/stdio_comm.h"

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
  if (!TerminalTaken && platform::StdioTakeTerminal(Input.stream)) {
    TerminalTaken = true;
    // A crash runs no exit procedure: the fatal-signal handler gives the
    // board its terminal mode back.  The hook is free here, since a door on
    // standard I/O has no local console (whose hook it would otherwise be).
    platform::SetFatalSignalHook(platform::StdioEmergencyGiveBackTerminal);
  }
}

void StdioComm::ThreadsStopped(bool allEnded) {
  if (TerminalTaken) {
    platform::SetFatalSignalHook(nullptr);
    platform::StdioGiveBackTerminal();
    TerminalTaken = false;
  }
  ReaderWriterComm::ThreadsStopped(allEnded);
}

int StdioComm::WaitForLine(ThreadShared& s, bool full) {
  if (!Connected.load(std::memory_order_acquire)) {
    // A descriptor at its end reports ready for ever: nothing to watch.
    return WaitForRecvWake(s);
  }
  const int ready = platform::WaitStdioInput(full ? platform::StdioEnd() : Input, Output,
                                             s.RecvWake.Platform(), kWakeMs);
  if ((ready & platform::kStdioWakeSet) != 0) s.RecvWake.Reset();
  return ready;
}

void StdioComm::ServeLine(ThreadShared& s, int ready) {
  if ((ready & platform::kStdioOutputGone) != 0 && Connected.load(std::memory_order_acquire)) {
    // The board no longer reads what the door writes: the line has ended.
    EndLine(platform::IoResult{});
  }
  if ((ready & platform::kStdioInputReady) != 0 && Connected.load(std::memory_order_acquire)) {
    ReceiveFromLine(s);
  }
}

platform::IoResult StdioComm::ReadSome(std::uint8_t* block, std::int32_t count) {
  return platform::StdioRead(Input, block, count);
}

void StdioComm::WriterStarts() { platform::StdioNoBrokenPipeSignal(); }

std::int32_t StdioComm::TakeToSend(ThreadShared& s, std::uint8_t* staging) {
  std::lock_guard<std::mutex> hold(s.SendLock);
  s.SendWake.Reset();
  const std::int32_t taken = s.SendBuffer.Get(staging, s.SendBuffer.Capacity(), true);
  StagedUnsent.store(taken, std::memory_order_release);
  if (taken > 0) SendRoomMade(s);
  return taken;
}

platform::IoResult StdioComm::WriteSome(ThreadShared& s, const std::uint8_t* bytes,
                                        std::int32_t count) {
  const int ready = platform::WaitStdioOutput(Output, s.StopWake.Platform(), kWakeMs);
  if ((ready & platform::kStdioOutputReady) == 0) return {0, platform::IoError::WouldBlock, 0};
  return platform::StdioWrite(Output, bytes, count);
}
