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

  // Takes over the port the board left open.  A handle that is no serial
  // line is kept (GetHandle reports it) but never read or written, and the
  // line has failed to start (InitFailed).
  void OpenHandle(CommHandle handle) override;
  // A port that does not open leaves "Unable to open communications port"
  // in ErrorText and the system's reason in OpenErrorCode (0 for a number
  // that names no port).
  bool OpenPortNumber(std::uint8_t port) override;
  // The low four bits of `modemStatus` are kept, the rest are the modem's
  // lines; `lineStatus` is left as it is.
  void GetModemStatus(std::uint8_t& lineStatus, std::uint8_t& modemStatus) override;
  // One stop bit whatever `stopBits` asks: the door's lines always have one.
  void SetLine(std::int32_t baud, char parity, std::uint8_t dataBits,
               std::uint8_t stopBits) override;
  std::int32_t GetBaudRate() override;
  void SetDtr(bool on) override;
  // Also wakes the port thread when the queue is empty and the port holds
  // bytes it has not taken yet.
  bool CharAvailable() override;
  bool Carrier() override;
  CommHandle GetHandle() override;
  void Close() override;
  void FlushOutput(void (*slice)()) override;
  void SetFlowControl(bool softwareOut, bool softwareIn, bool hardware) override;

 protected:
  // The port's own send queue counts too.
  bool OutputPending() override;

  void Reopen() override;
  void ResetLineState() override;
  // The port holds bytes the port thread has not taken yet: it is woken.
  void ProdThreads() override;
  void ReceiveWanted() override;
  void PurgePortOutput() override;
  void PurgePortInput() override;

  // The port thread: one wait on the port (bytes to read, room to write)
  // and both wake events, then a write and a read as the wait reported (in
  // serial_thread.cpp).  A port that is gone is not watched at all, and a
  // write that found no room waits for room.
  int WaitForLine(ThreadShared& s, bool full) override;
  void ServeLine(ThreadShared& s, int ready) override;
  platform::IoResult ReadSome(std::uint8_t* block, std::int32_t count) override;

 private:
  // Stops the thread and lets go of the port: closes a port the driver
  // opened, leaves a handed-over one open for the board.
  void ReleasePort();
  void ApplyTimeouts();
  // One read from the port into RecvBuffer; the number of bytes read.
  std::int32_t ReadOnce(ThreadShared& s);
  // One write of everything queued; what the port did not take stays.
  // `portReady`: the port reported room (or the wait for it timed out).
  void WriteOnce(ThreadShared& s, bool portReady);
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
