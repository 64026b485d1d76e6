#include "support/recording_comm.h"

#include "comm/dispatch.h"

namespace {
constexpr std::int32_t kQueueSize = 8192;
}  // namespace

RecordingComm::RecordingComm(bool install) : installed_(install) {
  if (installed_) CommInstallForTest(this, kTelnetLine);
}

RecordingComm::~RecordingComm() {
  if (installed_ && ActiveComm == this) CommInstallForTest(nullptr, kTelnetLine);
}

void RecordingComm::PushReceived(const std::string& bytes) {
  received_.insert(received_.end(), bytes.begin(), bytes.end());
}

void RecordingComm::OpenHandle(CommHandle handle) {
  handle_ = handle;
  closed_ = false;
}

bool RecordingComm::OpenPort(std::uint8_t port, std::int32_t, std::uint8_t, char, std::uint8_t) {
  return OpenPortNumber(port);
}

bool RecordingComm::OpenPortNumber(std::uint8_t port) {
  handle_ = platform::LineHandleFromNumber(port);
  closed_ = false;
  return true;
}

void RecordingComm::GetModemStatus(std::uint8_t& lineStatus, std::uint8_t& modemStatus) {
  lineStatus = 0;
  modemStatus = carrier_ ? 0x80 : 0;  // DCD
}

void RecordingComm::SetLine(std::int32_t, char, std::uint8_t, std::uint8_t) {}

std::int32_t RecordingComm::GetBaudRate() { return 38400; }

void RecordingComm::GetBufferStatus(std::int32_t& recvFree, std::int32_t& sendFree,
                                    std::int32_t& recvUsed, std::int32_t& sendUsed) {
  recvUsed = static_cast<std::int32_t>(received_.size());
  recvFree = kQueueSize > recvUsed ? kQueueSize - recvUsed : 0;
  sendUsed = 0;  // everything "sent" has already left
  sendFree = kQueueSize;
}

void RecordingComm::SetDtr(bool on) { dtr_ = on; }

bool RecordingComm::CharAvailable() { return !received_.empty(); }

bool RecordingComm::Carrier() { return carrier_; }

bool RecordingComm::CanSend(std::int32_t count) { return count <= kQueueSize; }

char RecordingComm::GetChar() {
  if (received_.empty()) return '\0';
  const char c = received_.front();
  received_.pop_front();
  return c;
}

bool RecordingComm::SendChar(char c) {
  sent_ += c;
  ++sends_;
  ++sentBytes_;
  return true;
}

CommHandle RecordingComm::GetHandle() { return handle_; }

void RecordingComm::Close() { closed_ = true; }

void RecordingComm::SendBlock(const char* buffer, std::int32_t count, std::int32_t& sent) {
  sent = 0;
  if (buffer == nullptr || count <= 0) return;
  sent_.append(buffer, static_cast<std::size_t>(count));
  ++sends_;
  sentBytes_ += count;
  sent = count;
}

void RecordingComm::ReadBlock(char* buffer, std::int32_t count, std::int32_t& got) {
  got = 0;
  while (buffer != nullptr && got < count && !received_.empty()) buffer[got++] = GetChar();
}

void RecordingComm::PurgeOutput() {}

void RecordingComm::PurgeInput() { received_.clear(); }

void RecordingComm::PauseCom(bool) {}

void RecordingComm::ResumeCom(bool) {}

void RecordingComm::SetThreadProcs(ThreadEntry, ThreadEntry) {}
