// The serial line's port thread: the loop that moves bytes between the port
// and the two byte queues.
#include <algorithm>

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

void SerialComm::ReaderLoop() { IoThread(nullptr); }

// One pass: wait for the port (bytes to read, room to write) or a wake
// event, then write and read as the wait reported.  The thread never loops
// without waiting: a full receive buffer is not watched for bytes (the door
// wakes the thread when it takes some), a port that is gone is not watched
// at all, and a write that found no room waits for room.
void SerialComm::IoThread(void*) {
  while (!Terminate.load(std::memory_order_acquire)) {
    bool stalled = false;
    {
      CommLockHold hold(*RecvLock);
      stalled = RecvBuffer->Free() == 0;
      ReaderStalled = stalled;
    }
    const bool live = PortUsable && !LineGone;
    const int waitMs = live && WriteFailed ? kWriteRetryMs : kWakeMs;
    const int ready = Port->Wait(live && !stalled, live && WriteBlocked, SendWake->Platform(),
                                 RecvWake->Platform(), waitMs);
    if (Terminate.load(std::memory_order_acquire)) break;

    // A time-out retries a write that waited for room or failed.
    const bool timedOut = ready == 0;
    if ((ready & (platform::kFirstEventSet | platform::kPortWritable)) != 0 || timedOut) {
      WriteOnce((ready & platform::kPortWritable) != 0 || timedOut);
    }
    if ((ready & platform::kSecondEventSet) != 0) RecvWake->Reset();
    if ((ready & (platform::kSecondEventSet | platform::kPortReadable)) != 0) ReadOnce();
    // The door looks at the carrier when it wakes: a drop ends the call at
    // once, not at the end of its idle wait.
    if ((ready & platform::kPortCarrierChanged) != 0) platform::SetInputWake();
    if ((ready & platform::kPortGone) != 0) {
      // Take what the port still holds, then let it go.
      while (ReadOnce() > 0) {}
      LoseLine();
    }
  }
  ReaderDone->Set();
}

std::int32_t SerialComm::ReadOnce() {
  if (!PortUsable || LineGone) return 0;
  // Only this thread puts, so the free count can only grow meanwhile, and
  // the scratch block is this thread's alone.
  const std::int32_t room = std::min(RecvBuffer->Free(), kReadBytes);
  if (room <= 0) return 0;
  std::uint8_t* block = RecvBuffer->Scratch();
  const platform::IoResult r = Port->ReadSome(block, room);
  if (r.Failed()) {
    LoseLine();
    return 0;
  }
  if (r.count == 0) return 0;
  {
    CommLockHold hold(*RecvLock);
    RecvBuffer->Put(block, r.count);
  }
  platform::SetInputWake();
  return r.count;
}

// Everything queued is offered in one write, exactly as queued: the serial
// line has no escaping.  The bytes leave the queue only once the port has
// taken them.
void SerialComm::WriteOnce(bool portReady) {
  CommLockHold hold(*SendLock);
  SendWake->Reset();
  // Still waiting for room: more queued bytes are no reason to try again.
  if (WriteBlocked && !portReady) return;
  if (!PortUsable || LineGone) return;
  const std::int32_t queued = SendBuffer->Used();
  if (queued == 0) {
    WriteBlocked = WriteFailed = false;
    return;
  }
  std::uint8_t* scratch = SendBuffer->Scratch();
  SendBuffer->Get(scratch, queued, false);
  const platform::IoResult r = Port->WriteSome(scratch, queued);
  SendBuffer->Get(scratch, r.count, true);
  if (r.count > 0) SendRoomMade();
  WriteFailed = r.Failed();
  WriteBlocked = !r.Failed() && r.count < queued;
}

void SerialComm::LoseLine() {
  if (LineGone) return;
  LineGone = true;
  platform::SetInputWake();
}
