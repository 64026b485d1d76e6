#pragma once
// A comm object for tests: it keeps every byte the door sends, hands out the
// bytes a test queued as received, and reports a carrier the test sets.
//
//   RecordingComm line;            // installed as the active telnet line
//   DoorWrite("Hi");
//   EXPECT_EQ(line.Sent(), "Hi");
//
// Single-threaded: tests, fuzz targets and benchmarks call it from the
// door's main thread only.  It needs no test framework.
#include <cstdint>
#include <deque>
#include <string>

#include "comm/comm_object.h"

class RecordingComm : public CommObject {
 public:
  // Installs itself as ActiveComm (kind 2) and removes itself again when
  // destroyed.  Pass install = false to install it by hand.
  explicit RecordingComm(bool install = true);
  ~RecordingComm() override;

  // Everything sent with SendChar and SendBlock, in order, since the last
  // ClearSent.
  const std::string& Sent() const { return sent_; }
  void ClearSent() { sent_.clear(); }
  // Calls of SendChar and SendBlock and the bytes they handed over, since
  // construction (ClearSent leaves them).
  std::int64_t Sends() const { return sends_; }
  std::int64_t SentBytes() const { return sentBytes_; }
  // Bytes that CharAvailable and GetChar will hand out, after any queued.
  void PushReceived(const std::string& bytes);
  void SetCarrier(bool on) { carrier_ = on; }
  // The last SetDtr value (true until the door lowers it) and whether the
  // door closed the line.
  bool Dtr() const { return dtr_; }
  bool Closed() const { return closed_; }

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
  bool CanSend(std::int32_t count) override;
  char GetChar() override;
  bool SendChar(char c) override;
  CommHandle GetHandle() override;
  void Close() override;
  void SendBlock(const char* buffer, std::int32_t count, std::int32_t& sent) override;
  void ReadBlock(char* buffer, std::int32_t count, std::int32_t& got) override;
  void PurgeOutput() override;
  void PurgeInput() override;
  void PauseCom(bool closeLine) override;
  void ResumeCom(bool reopen) override;
  void SetThreadProcs(ThreadEntry reader, ThreadEntry writer) override;

 private:
  bool installed_ = false;
  std::string sent_;
  std::int64_t sends_ = 0;
  std::int64_t sentBytes_ = 0;
  std::deque<char> received_;
  bool carrier_ = true;
  bool dtr_ = true;
  bool closed_ = false;
  CommHandle handle_;
};
