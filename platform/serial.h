#pragma once
// A serial port as the serial line driver uses it: opened by device path or
// taken over as a handle the board left open, set to a raw line, read and
// written without ever blocking, watched together with the driver's wake
// events, and asked for its modem lines.  Error codes are the platform's
// (errno, or the Win32 codes), for messages.
//
// The driver reaches the port only through this interface, so that tests can
// put a double of their own in its place.
#include <memory>
#include <string>

#include "platform/handle.h"
#include "platform/io_result.h"

namespace platform {

class Event;

// The line format the driver asks for.  Stop bits are not part of it: the
// line always has one.
struct SerialLine {
  int baud = -1;      // bits per second; negative keeps the port's speed
  int dataBits = 8;   // 5 to 8
  char parity = 'N';  // 'N' none, 'O' odd, 'E' even, 'M' mark
};

// What SerialPort::Wait reports (a mask); 0 means the time-out passed.
constexpr int kPortReadable = 1;
constexpr int kPortWritable = 2;
constexpr int kPortGone = 4;  // hung up or failed: reads and writes will not work again
constexpr int kFirstEventSet = 8;
constexpr int kSecondEventSet = 16;
// The carrier (DCD) came or went since the last wait, on a port that says
// so (Windows).  A POSIX port hangs up when the carrier drops (the driver
// clears CLOCAL), and reports itself gone instead.
constexpr int kPortCarrierChanged = 32;

// Modem lines as SerialPort::ModemLines reports them (a mask).
constexpr int kModemCts = 1;
constexpr int kModemDsr = 2;
constexpr int kModemRing = 4;
constexpr int kModemCarrier = 8;

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Opens the device for reading and writing, for this process alone, not
  // as a controlling terminal, not inherited by programs it starts, and
  // without waiting for a carrier.  False with *error on failure.
  virtual bool Open(const std::string& path, int* error) = 0;
  // Takes over a port that is already open (the board's); it is never
  // closed here and its file status flags are left as they are.  False
  // with *error when it is no serial line.
  virtual bool Adopt(LineHandle port, int* error) = 0;
  // Closes a port this object opened; lets go of an adopted one.
  virtual void Close() = 0;
  // The open port; none when there is none.
  virtual LineHandle Handle() const = 0;

  // Reads return at once with whatever has arrived.
  virtual bool SetReadTimeouts(int* error) = 0;
  // Raw 8-bit line with the given format, receiver on, modem control on
  // (the carrier matters), no flow control in software, DTR raised.  A
  // speed the port has no setting for is kept; the call then fails with
  // the code for an invalid argument, after setting everything else.
  virtual bool Configure(const SerialLine& line, int* error) = 0;
  // Switches on flow control of each kind asked for (XON/XOFF on output,
  // XON/XOFF on input, RTS/CTS); the kinds not asked for stay as they are.
  virtual bool FlowControl(bool softwareOut, bool softwareIn, bool hardware, int* error) = 0;
  // The port's output speed in bits per second; 0 when it cannot be read.
  virtual int Speed() = 0;

  // Never waits; 0 bytes moved: nothing has arrived, or no room.
  virtual IoResult ReadSome(void* buffer, int count) = 0;
  virtual IoResult WriteSome(const void* buffer, int count) = 0;
  // Bytes received by the port that no read has taken yet; -1 on failure.
  virtual int InputWaiting() = 0;
  // Bytes written that the port has not sent yet; -1 on failure.
  virtual int OutputWaiting() = 0;
  // Waits up to `ms` until the port is readable (`forRead`), writable
  // (`forWrite`), gone, its carrier changed (while it is watched for
  // reading), or one of the events is signalled.  With neither `forRead`
  // nor `forWrite` only the events are watched.  Null events are left out.
  virtual int Wait(bool forRead, bool forWrite, const Event* first, const Event* second,
                   int ms) = 0;

  // The modem lines now (kModem* mask); false when they cannot be read.
  virtual bool ModemLines(int* lines) = 0;
  virtual bool SetDtr(bool on) = 0;
  // Throws away what was received and not read (`input`) and what was
  // written and not sent (`output`).
  virtual bool Purge(bool input, bool output) = 0;
  // Waits until everything written has been sent.
  virtual bool Drain() = 0;
};

// A port of this platform, not open yet.
std::unique_ptr<SerialPort> MakeSerialPort();

// The device of serial port `number` (1 is the first port); empty when the
// number names no port.
std::string SerialDevicePath(int number);

}  // namespace platform
