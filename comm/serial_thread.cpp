// The serial line's port thread: its wait on the port and what it does with
// what the wait reported, the steps of the reader loop (queued_comm.h) that
// move bytes between the port and the two byte queues.
#include "comm/serial_comm.h"
#include "platform/wait.h"

namespace {

// After a write that failed outright (not for want of room), try again this
// much later rather than at once: a port that keeps failing must not make
// the thread spin.
constexpr int kWriteRetryMs = 100;

}  // namespace

void SerialComm::ResetLineState() {
  LineGone = false;
  WriteBlocked = false;
  WriteFailed = false;
}

int SerialComm::WaitForLine(ThreadShared& s, bool full) {
  const bool live = PortUsable && !LineGone;
  const int waitMs = live && WriteFailed ? kWriteRetryMs : kWakeMs;
  return Port->Wait(live && !full, live && WriteBlocked, s.SendWake.Platform(),
                    s.RecvWake.Platform(), waitMs);
}

void SerialComm::ServeLine(ThreadShared& s, int ready) {
  // A time-out retries a write that waited for room or failed.
  const bool timedOut = ready == 0;
  if ((ready & (platform::kFirstEventSet | platform::kPortWritable)) != 0 || timedOut) {
    WriteOnce(s, (ready & platform::kPortWritable) != 0 || timedOut);
  }
  if ((ready & platform::kSecondEventSet) != 0) s.RecvWake.Reset();
  if ((ready & (platform::kSecondEventSet | platform::kPortReadable)) != 0) ReadOnce(s);
  // The door looks at the carrier when it wakes: a drop ends the call at
  // once, not at the end of its idle wait.
  if ((ready & platform::kPortCarrierChanged) != 0) platform::SetInputWake();
  if ((ready & platform::kPortGone) != 0) {
    // Take what the port still holds, then let it go.
    while (ReadOnce(s) > 0) {}
    LoseLine();
  }
}

platform::IoResult SerialComm::ReadSome(std::uint8_t* block, std::int32_t count) {
  return Port->ReadSome(block, count);
}

std::int32_t SerialComm::ReadOnce(ThreadShared& s) {
  if (!PortUsable || LineGone) return 0;
  const platform::IoResult r = Receive(s, kReadBytes);
  if (r.Failed()) LoseLine();
  return r.count;
}

// Everything queued is offered in one write, exactly as queued: the serial
// line has no escaping.  The bytes leave the queue only once the port has
// taken them.
void SerialComm::WriteOnce(ThreadShared& s, bool portReady) {
  std::lock_guard<std::mutex> hold(s.SendLock);
  s.SendWake.Reset();
  // Still waiting for room: more queued bytes are no reason to try again.
  if (WriteBlocked && !portReady) return;
  if (!PortUsable || LineGone) return;
  const std::int32_t queued = s.SendBuffer.Used();
  if (queued == 0) {
    WriteBlocked = WriteFailed = false;
    return;
  }
  std::uint8_t* scratch = s.SendBuffer.Scratch();
  s.SendBuffer.Get(scratch, queued, false);
  const platform::IoResult r = Port->WriteSome(scratch, queued);
  s.SendBuffer.Get(scratch, r.count, true);
  if (r.count > 0) SendRoomMade(s);
  WriteFailed = r.Failed();
  WriteBlocked = !r.Failed() && r.count < queued;
}

void SerialComm::LoseLine() {
  if (LineGone) return;
  LineGone = true;
  platform::SetInputWake();
}
