#pragma once
// The abstract line to the caller.  Each driver moves bytes between the line
// and two byte queues on threads of its own; the door's main thread only
// queues, takes and asks.  The virtual operations are declared in their
// fixed slot order.
#include <cstdint>
#include <string>

#include "comm/terminal_told.h"
#include "platform/handle.h"

// The line as the board names it (a socket or a port); none: no line.
using CommHandle = platform::LineHandle;
using ThreadEntry = void (*)(void*);

class CommObject {
 public:
  CommObject() = default;
  virtual ~CommObject() = default;
  CommObject(const CommObject&) = delete;
  CommObject& operator=(const CommObject&) = delete;

  bool InitFailed = false;  // the last open, restart or thread start failed
  std::string ErrorText;    // last comm error, at most 255 characters

  virtual void OpenHandle(CommHandle handle) = 0;
  virtual bool OpenPort(std::uint8_t port, std::int32_t baud, std::uint8_t dataBits, char parity,
                        std::uint8_t stopBits) = 0;
  virtual bool OpenPortNumber(std::uint8_t port) = 0;
  virtual void GetModemStatus(std::uint8_t& lineStatus, std::uint8_t& modemStatus) = 0;
  virtual void SetLine(std::int32_t baud, char parity, std::uint8_t dataBits,
                       std::uint8_t stopBits) = 0;
  virtual std::int32_t GetBaudRate() = 0;
  virtual void GetBufferStatus(std::int32_t& recvFree, std::int32_t& sendFree,
                               std::int32_t& recvUsed, std::int32_t& sendUsed) = 0;
  virtual void SetDtr(bool on) = 0;
  virtual bool CharAvailable() = 0;
  virtual bool Carrier() = 0;
  virtual bool CanSend(std::int32_t count) = 0;
  virtual char GetChar() = 0;
  virtual bool SendChar(char c) = 0;
  virtual std::string QueryText();
  virtual CommHandle GetHandle() = 0;
  virtual bool InitSucceeded();
  virtual void Close() = 0;
  virtual void SendBlock(const char* buffer, std::int32_t count, std::int32_t& sent) = 0;
  virtual void SendBlockEx(const char* buffer, std::int32_t count, std::int32_t& sent,
                           std::int32_t extra);
  virtual void ReadBlock(char* buffer, std::int32_t count, std::int32_t& got) = 0;
  virtual void PurgeOutput() = 0;
  virtual void PurgeInput() = 0;
  virtual void PauseCom(bool closeLine) = 0;
  virtual void ResumeCom(bool reopen) = 0;
  virtual void FlushOutput(void (*slice)());
  virtual void SendString(const std::string& text);
  virtual void SetFlowControl(bool softwareOut, bool softwareIn, bool hardware);
  virtual void SetThreadProcs(ThreadEntry reader, ThreadEntry writer) = 0;

  // Not a slot: wait up to `ms` while the carrier holds for everything
  // queued to leave the send buffer.  True when the buffer emptied.  The
  // exit path calls it so nothing the door queued is lost at the end.
  virtual bool DrainOutput(int ms);

  // Not slots: the caller's client asked about its terminal through the
  // line's own protocol (telnet's TERMINAL-TYPE and NAWS), for the
  // terminal report.  AskClientTerminal sends the questions and returns
  // false, asking nothing, on a line without such a protocol; the client's
  // answers come in on the line's own thread, and ClientTerminalTold is
  // what has come so far; EndClientQuestions turns off again what was
  // turned on for them.
  virtual bool AskClientTerminal();
  virtual TerminalTold ClientTerminalTold();
  virtual void EndClientQuestions();
};

// "<prefix><code> / <platform text>", line breaks and blank runs folded to
// one blank, trailing ones dropped, cut to 255 characters.
std::string CommErrorText(const std::string& prefix, int code);
