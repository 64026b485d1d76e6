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

bool RecordingComm::OpenPortNumber(std::uint8_t port) {
  handle_ = platform::LineHandleFromNumber(port);
  closed_ = false;
  return true;
}

BufferStatus RecordingComm::GetBufferStatus() {
  BufferStatus status;
  status.recvUsed = static_cast<std::int32_t>(received_.size());
  status.recvFree = kQueueSize > status.recvUsed ? kQueueSize - status.recvUsed : 0;
  status.sendFree = kQueueSize;
  return status;
}

void RecordingComm::SetDtr(bool on) { dtr_ = on; }

bool RecordingComm::CharAvailable() { return !received_.empty(); }

bool RecordingComm::Carrier() { return carrier_; }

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
  while (buffer != nullptr && got < count && !received_.empty()) {
    buffer[got++] = received_.front();
    received_.pop_front();
  }
}

void RecordingComm::PurgeOutput() {}

void RecordingComm::PurgeInput() { received_.clear(); }

void RecordingComm::ResumeCom(bool) {}
