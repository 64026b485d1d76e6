#pragma once
// The line to a caller on a modem: a serial port the door opens by number
// (port 1 is the first port) or one the board left open (door32.sys).  One
// port thread moves bytes between the port and the two byte queues; the
// door's main thread only queues, takes and asks.  The carrier is the
// modem's DCD line.
//
// The port thread sleeps in one wait on the port and its two wake events,
// so an idle line costs nothing; it wakes the main thread's input wait as
// soon as bytes arrive or the line goes.
#include <atomic>
#include <cstdint>
#include <memory>

#include "comm/queued_comm.h"
#include "platform/serial.h"

class SerialComm : public QueuedComm {
 public:
  // The most one read takes: the size of the port's own receive queue.
  static constexpr std::int32_t kReadBytes = 256;

  // A port of this platform.
  SerialComm();
  // The given port instead (tests hand in a double).
  explicit SerialComm(std::unique_ptr<platform::SerialPort> port);
  ~SerialComm() override;

  void OpenHandle(CommHandle handle) override;
  bool OpenPort(std::uint8_t port, std::int32_t baud, std::uint8_t dataBits, char parity,
                std::uint8_t stopBits) override;
  bool OpenPortNumber(std::uint8_t port) override;
  void GetModemStatus(std::uint8_t& lineStatus, std::uint8_t& modemStatus) override;
  void SetLine(std::int32_t baud, char parity, std::uint8_t dataBits,
               std::uint8_t stopBits) override;
  std::int32_t GetBaudRate() override;
  void GetBufferStatus(std::int32_t& recvFree, std::int32_t& sendFree, std::int32_t& recvUsed,
                       std::int32_t& sendUsed) override;
  void SetDtr(bool on) override;
  bool CharAvailable() override;
  bool Carrier() override;
  CommHandle GetHandle() override;
  void Close() override;
  void ResumeCom(bool reopen) override;
  void FlushOutput(void (*slice)()) override;
  void SetFlowControl(bool softwareOut, bool softwareIn, bool hardware) override;
  // The port thread's loop; the argument is not used.
  virtual void IoThread(void* unused);

  // Also waits for the port itself to send what it was given.
  bool DrainOutput(int ms) override;

  // The port thread, started on the reader entry, runs IoThread.
  void ReaderLoop() override;
  // Never started: the port thread also does the writing.
  void WriterLoop() override {}

 protected:
  void ResetLineState() override;
  void ReceiveWanted() override;
  void PurgePortOutput() override;
  void PurgePortInput() override;

 private:
  // Stops the thread and lets go of the port: closes a port the driver
  // opened, leaves a handed-over one open for the board.
  void ReleasePort();
  void ApplyTimeouts();
  // One read from the port into RecvBuffer; the number of bytes read.
  std::int32_t ReadOnce();
  // One write of everything queued; what the port did not take stays.
  // `portReady`: the port reported room (or the wait for it timed out).
  void WriteOnce(bool portReady);
  // The port hung up or failed: stop watching it and tell the main thread.
  void LoseLine();

  std::unique_ptr<platform::SerialPort> Port;
  CommHandle PortHandle;
  std::int32_t PortNumber = -1;
  CommHandle InheritedHandle;
  // The port opened (or was taken over) as a serial line; the port thread
  // never touches a handle that is none.
  bool PortUsable = false;

  // The port thread's own state (reset before it starts).
  bool LineGone = false;      // hung up or failed; not watched any more
  bool WriteBlocked = false;  // the port took less than offered: wait for room
  bool WriteFailed = false;   // the last write failed outright: try again later
};
