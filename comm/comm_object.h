#pragma once
// The abstract line to the caller.  Each driver moves bytes between the line
// and two byte queues on threads of its own; the door's main thread only
// queues, takes and asks.  The virtual operations are declared in their
// fixed slot order.
//
// Every operation that can be said in terms of others is said once, here:
// a single byte is a block of one, a text is a block, a drain watches the
// counts.  So are the answers of a line without a port or a modem (the
// telnet and standard-I/O lines, the tests' recording line), which the
// serial line replaces with its port's.
#include <cstddef>
#include <cstdint>
#include <string>

#include "comm/terminal_told.h"
#include "platform/handle.h"

// The line as the board names it (a socket or a port); none: no line.
using CommHandle = platform::LineHandle;
using ThreadEntry = void (*)(void*);

// A length-prefixed text holds at most this many characters (ErrorText, and
// what SendString sends).
inline constexpr std::size_t kCommTextCapacity = 255;

// The byte counts of a line's two queues (GetBufferStatus).
struct BufferStatus {
  std::int32_t recvFree = 0;
  std::int32_t sendFree = 0;
  std::int32_t recvUsed = 0;
  std::int32_t sendUsed = 0;
};

class CommObject {
 public:
  // What a line without a modem reports as its speed.
  static constexpr std::int32_t kBaudRate = 115200;
  // The carrier's bit of the modem status (GetModemStatus).
  static constexpr std::uint8_t kStatusCarrier = 128;

  CommObject() = default;
  virtual ~CommObject() = default;
  CommObject(const CommObject&) = delete;
  CommObject& operator=(const CommObject&) = delete;

  // The last open, restart or thread start failed: the line did not start,
  // and the door's start-up refuses it.
  bool InitFailed = false;
  // The last comm error (CommErrorText's form), at most kCommTextCapacity
  // characters.  A line's reader writes it when the line ends: read it on a
  // failed start, or once the threads have stopped.
  std::string ErrorText;
  // The system's own code for the last port that did not open (0: it
  // opened, or nothing was opened by number).  The later steps of an open
  // fail on the missing port and leave their text in ErrorText; this keeps
  // the first cause for a message that says what is wrong.
  int OpenErrorCode = 0;

  // Takes over the line the board handed over and starts the threads;
  // InitFailed tells whether the line started.
  virtual void OpenHandle(CommHandle handle) = 0;
  // Opens the port by number (OpenPortNumber), then sets its line
  // (SetLine); true when the port opened.
  virtual bool OpenPort(std::uint8_t port, std::int32_t baud, std::uint8_t dataBits, char parity,
                        std::uint8_t stopBits);
  // Opens port `port` (1 is the first) and starts the threads; true when
  // the port opened, InitFailed telling whether the line started.
  virtual bool OpenPortNumber(std::uint8_t port) = 0;
  // Without a modem: no line status, and modem status 8 with the carrier
  // bit (kStatusCarrier) while the carrier holds.
  virtual void GetModemStatus(std::uint8_t& lineStatus, std::uint8_t& modemStatus);
  // Without a port there is nothing to set.
  virtual void SetLine(std::int32_t baud, char parity, std::uint8_t dataBits,
                       std::uint8_t stopBits);
  // kBaudRate without a modem.
  virtual std::int32_t GetBaudRate();
  // The counts of the two queues; a driver may also ask its threads to look
  // at the line.
  virtual BufferStatus GetBufferStatus() = 0;
  // Without a modem, dropping DTR hangs up: the line is closed; raising it
  // does nothing.
  virtual void SetDtr(bool on);
  // True when a received byte waits to be taken.
  virtual bool CharAvailable() = 0;
  // True while the caller is connected: the modem's carrier, or the
  // connection.
  virtual bool Carrier() = 0;
  // The send queue has room for `count` bytes.
  virtual bool CanSend(std::int32_t count);
  // One byte by ReadBlock; 0 when the carrier went before a byte came.
  virtual char GetChar();
  // One byte by SendBlock; true when it was queued.
  virtual bool SendChar(char c);
  // "" on every line.
  virtual std::string QueryText();
  // The line's handle (the socket, the port, standard input); none while no
  // line is open.
  virtual CommHandle GetHandle() = 0;
  // The opposite of InitFailed.
  virtual bool InitSucceeded();
  // Stops the threads and ends the line; the carrier is gone afterwards.
  // Each driver says what it closes and what it leaves to the board.
  virtual void Close() = 0;
  // Queues up to `count` bytes for the caller; `sent` gets how many were
  // queued (none while the threads are stopped).
  virtual void SendBlock(const char* buffer, std::int32_t count, std::int32_t& sent) = 0;
  // SendBlock; `extra` is not used.
  virtual void SendBlockEx(const char* buffer, std::int32_t count, std::int32_t& sent,
                           std::int32_t extra);
  // Takes up to `count` received bytes into `buffer`; `got` gets how many.
  virtual void ReadBlock(char* buffer, std::int32_t count, std::int32_t& got) = 0;
  // Drops what is queued to send (PurgeOutput) or what was received and not
  // yet taken (PurgeInput).
  virtual void PurgeOutput() = 0;
  virtual void PurgeInput() = 0;
  // true: Close; false: StopThreads, the line left open.
  virtual void PauseCom(bool closeLine);
  // Starts the line again after PauseCom; InitFailed tells how it went.
  virtual void ResumeCom(bool reopen) = 0;
  // Waits, while the carrier holds, until at most one byte is still queued
  // (the writer sends that one on its own), calling `slice` twice a pass
  // when one is given.
  virtual void FlushOutput(void (*slice)());
  // Sends the first kCommTextCapacity characters of `text` (SendBlock).
  virtual void SendString(const std::string& text);
  // Without a port there is no flow control to set.
  virtual void SetFlowControl(bool softwareOut, bool softwareIn, bool hardware);
  // The entries the line's threads will run; a line without threads keeps
  // none.
  virtual void SetThreadProcs(ThreadEntry reader, ThreadEntry writer);

  // Stops the line's threads and leaves the line open (PauseCom(false)); a
  // line without threads has none to stop.  Not a slot.
  virtual void StopThreads() {}

  // Waits up to `ms`, while the carrier holds, for everything queued to
  // leave (OutputPending); true when it all left.  The exit path calls it
  // so nothing the door queued is lost at the end.  Not a slot.
  bool DrainOutput(int ms);

  // Asks the caller's client about its terminal through the line's own
  // protocol (telnet's TERMINAL-TYPE and NAWS), for the terminal report;
  // false, asking nothing, on a line without such a protocol.  The client's
  // answers come in on the line's own thread, and ClientTerminalTold is
  // what has come so far; EndClientQuestions turns off again what was
  // turned on for them.  Not slots.
  virtual bool AskClientTerminal();
  virtual TerminalTold ClientTerminalTold();
  virtual void EndClientQuestions();

 protected:
  // Bytes the door queued have not all left the line: the send queue holds
  // some (GetBufferStatus).  A line whose port keeps a queue of its own
  // counts that too.
  virtual bool OutputPending();
};

// "<prefix><code> / <platform text>", line breaks and blank runs folded to
// one blank, trailing ones dropped, cut to kCommTextCapacity characters.
std::string CommErrorText(const std::string& prefix, int code);
