#pragma once
// What every driver shares: a receive queue its thread fills and a send
// queue its thread drains, each behind its own lock, with a wake event for
// the thread on each side.  The main thread's operations on the queues
// have one shape in every driver and live here; a driver adds its line.
#include <atomic>
#include <cstdint>
#include <memory>

#include "comm/byte_queue.h"
#include "comm/comm_event.h"
#include "comm/comm_lock.h"
#include "comm/comm_object.h"

class QueuedComm : public CommObject {
 public:
  static constexpr std::int32_t kBufferBytes = 32768;

  bool CanSend(std::int32_t count) override;
  // One byte; 0 when the carrier went before a byte came.
  char GetChar() override;
  bool SendChar(char c) override;
  // Waits for room only under back-pressure, while the carrier holds.
  void SendBlock(const char* buffer, std::int32_t count, std::int32_t& sent) override;
  // Waits until `count` bytes are queued or the carrier is gone.
  void ReadBlock(char* buffer, std::int32_t count, std::int32_t& got) override;
  void PurgeOutput() override;
  void PurgeInput() override;
  void PauseCom(bool closeLine) override;

  // Asks the driver's threads to finish, waits for them and releases what
  // they used.  Harmless when nothing is running.
  virtual void StopThreads() = 0;

 protected:
  // A driver whose port has queues of its own empties them with ours.
  virtual void PurgePortOutput() {}
  virtual void PurgePortInput() {}
  // ReadBlock is about to wait for bytes that are not queued yet.
  virtual void ReceiveWanted() {}
  // Under RecvLock, after the door took bytes: whether the receiving thread
  // was waiting for room (then it must be woken); clears the note.
  bool TakeReaderStall();
  // The sending thread took bytes out of SendBuffer: a main thread waiting
  // for room is woken.
  void SendRoomMade();

  std::unique_ptr<ByteQueue> RecvBuffer;
  std::unique_ptr<ByteQueue> SendBuffer;
  std::unique_ptr<CommEvent> SendWake;
  std::unique_ptr<CommEvent> RecvWake;
  std::unique_ptr<CommLock> SendLock;
  std::unique_ptr<CommLock> RecvLock;
  // The receiving thread found RecvBuffer full and waits for the door to
  // take bytes.
  bool ReaderStalled = false;  // under RecvLock
  // The main thread waits in SendBlock for room in SendBuffer.
  std::atomic<bool> SenderWaiting{false};
};
