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

  // Everything sent (SendChar and SendString send by SendBlock), in order,
  // since the last ClearSent.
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

  // What the recording line does differently from any line (CommObject
  // gives the rest: single bytes as blocks, texts, the answers of a line
  // without a modem).
  void OpenHandle(CommHandle handle) override;
  bool OpenPortNumber(std::uint8_t port) override;
  // Everything "sent" has already left.
  BufferStatus GetBufferStatus() override;
  void SetDtr(bool on) override;
  bool CharAvailable() override;
  bool Carrier() override;
  CommHandle GetHandle() override;
  void Close() override;
  void SendBlock(const char* buffer, std::int32_t count, std::int32_t& sent) override;
  void ReadBlock(char* buffer, std::int32_t count, std::int32_t& got) override;
  void PurgeOutput() override;
  void PurgeInput() override;
  void ResumeCom(bool reopen) override;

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
