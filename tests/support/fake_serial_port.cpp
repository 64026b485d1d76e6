#include "support/fake_serial_port.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/clock.h"

FakeSerialPort::FakeSerialPort() { kick_.Create(false); }

FakeSerialPort::~FakeSerialPort() = default;

void FakeSerialPort::Kick() { kick_.Set(); }

void FakeSerialPort::PushInput(const std::string& bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    input_ += bytes;
  }
  Kick();
}

std::string FakeSerialPort::Written() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return output_;
}

bool FakeSerialPort::WaitWritten(std::size_t count, int ms) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return written_.wait_for(lock, std::chrono::milliseconds(ms),
                           [&] { return output_.size() >= count; });
}

void FakeSerialPort::SetWriteRoom(int bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    writeRoom_ = bytes;
  }
  Kick();
}

void FakeSerialPort::FailWrites(int error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    writeError_ = error;
  }
  Kick();
}

void FakeSerialPort::HangUp() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hungUp_ = true;
  }
  Kick();
}

void FakeSerialPort::SetCarrier(bool on) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    carrierChanged_ = carrierChanged_ || carrier_ != on;
    carrier_ = on;
  }
  Kick();
}

void FakeSerialPort::SetOtherLines(int lines) {
  std::lock_guard<std::mutex> lock(mutex_);
  otherLines_ = lines & ~platform::kModemCarrier;
}

void FakeSerialPort::FailModemLines(bool fail) {
  std::lock_guard<std::mutex> lock(mutex_);
  modemFails_ = fail;
}

void FakeSerialPort::RefuseOpen(int error) {
  std::lock_guard<std::mutex> lock(mutex_);
  openError_ = error;
}

void FakeSerialPort::RefuseAdopt(int error) {
  std::lock_guard<std::mutex> lock(mutex_);
  adoptError_ = error;
}

void FakeSerialPort::SetSpeed(int baud) {
  std::lock_guard<std::mutex> lock(mutex_);
  speed_ = baud;
}

bool FakeSerialPort::Dtr() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dtr_;
}

int FakeSerialPort::DtrDrops() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dtrDrops_;
}

bool FakeSerialPort::IsOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handle_ >= 0 && usable_;
}

std::vector<std::string> FakeSerialPort::OpenedPaths() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return opened_;
}

std::vector<int> FakeSerialPort::AdoptedHandles() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return adopted_;
}

int FakeSerialPort::ClosesOfOwnPorts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ownCloses_;
}

platform::SerialLine FakeSerialPort::LastLine() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return line_;
}

int FakeSerialPort::Configures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return configures_;
}

int FakeSerialPort::Waits() const { return waits_.load(); }

int FakeSerialPort::Purges(bool input) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return input ? inputPurges_ : outputPurges_;
}

bool FakeSerialPort::Open(const std::string& path, int* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  opened_.push_back(path);
  *error = openError_;
  if (openError_ != 0) return false;
  handle_ = nextHandle_++;
  own_ = true;
  usable_ = true;
  hungUp_ = false;
  return true;
}

bool FakeSerialPort::Adopt(platform::LineHandle port, int* error) {
  const int fd = static_cast<int>(platform::LineHandleNumber(port));
  std::lock_guard<std::mutex> lock(mutex_);
  adopted_.push_back(fd);
  handle_ = fd;
  own_ = false;
  usable_ = adoptError_ == 0 && fd >= 0;
  hungUp_ = false;
  *error = usable_ ? 0 : (adoptError_ != 0 ? adoptError_ : EBADF);
  return usable_;
}

void FakeSerialPort::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (handle_ >= 0 && own_) ++ownCloses_;
  handle_ = -1;
  usable_ = false;
  own_ = false;
}

platform::LineHandle FakeSerialPort::Handle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return platform::LineHandleFromNumber(handle_);
}

bool FakeSerialPort::SetReadTimeouts(int* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  *error = usable_ ? 0 : (adoptError_ != 0 ? adoptError_ : EBADF);
  return usable_;
}

bool FakeSerialPort::Configure(const platform::SerialLine& line, int* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  *error = usable_ ? 0 : (adoptError_ != 0 ? adoptError_ : EBADF);
  if (!usable_) return false;
  line_ = line;
  ++configures_;
  if (line.baud >= 0) speed_ = line.baud;
  dtr_ = true;
  return true;
}

bool FakeSerialPort::FlowControl(bool, bool, bool, int* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  *error = usable_ ? 0 : EBADF;
  return usable_;
}

int FakeSerialPort::Speed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return usable_ ? speed_ : 0;
}

platform::IoResult FakeSerialPort::ReadSome(void* buffer, int count) {
  platform::IoResult r;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!usable_ || (hungUp_ && input_.empty())) return platform::IoFailure(usable_ ? EIO : EBADF);
  const int n = std::min<int>(count, static_cast<int>(input_.size()));
  if (n <= 0) return r;
  std::memcpy(buffer, input_.data(), static_cast<std::size_t>(n));
  input_.erase(0, static_cast<std::size_t>(n));
  r.count = n;
  return r;
}

platform::IoResult FakeSerialPort::WriteSome(const void* buffer, int count) {
  platform::IoResult r;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!usable_ || hungUp_ || writeError_ != 0) {
      return platform::IoFailure(!usable_ ? EBADF : hungUp_ ? EIO : writeError_);
    }
    int n = count;
    if (writeRoom_ >= 0) n = std::min(n, writeRoom_);
    if (n <= 0) return r;
    output_.append(static_cast<const char*>(buffer), static_cast<std::size_t>(n));
    if (writeRoom_ >= 0) writeRoom_ -= n;
    r.count = n;
  }
  written_.notify_all();
  return r;
}

int FakeSerialPort::InputWaiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return usable_ ? static_cast<int>(input_.size()) : -1;
}

int FakeSerialPort::OutputWaiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return usable_ ? 0 : -1;
}

int FakeSerialPort::Wait(bool forRead, bool forWrite, const platform::Event* first,
                         const platform::Event* second, int ms) {
  ++waits_;
  const std::int64_t deadline = platform::MonotonicMs() + (ms > 0 ? ms : 0);
  for (;;) {
    kick_.Reset();
    int mask = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (usable_ && (forRead || forWrite)) {
        if (hungUp_) mask |= platform::kPortGone;
        if (forRead && !input_.empty()) mask |= platform::kPortReadable;
        if (forWrite && writeRoom_ != 0) mask |= platform::kPortWritable;
      }
      if (usable_ && forRead && carrierChanged_) {
        mask |= platform::kPortCarrierChanged;
        carrierChanged_ = false;
      }
    }
    if (first != nullptr && first->IsSet()) mask |= platform::kFirstEventSet;
    if (second != nullptr && second->IsSet()) mask |= platform::kSecondEventSet;
    if (mask != 0) return mask;
    const std::int64_t left = deadline - platform::MonotonicMs();
    if (left <= 0) return 0;
    platform::WaitAnyEvent({&kick_, first, second}, static_cast<int>(left));
  }
}

bool FakeSerialPort::ModemLines(int* lines) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!usable_ || modemFails_) return false;
  *lines = otherLines_ | (carrier_ ? platform::kModemCarrier : 0);
  return true;
}

bool FakeSerialPort::SetDtr(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!usable_) return false;
  dtr_ = on;
  if (!on) ++dtrDrops_;
  return true;
}

bool FakeSerialPort::Purge(bool input, bool output) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!usable_) return false;
  if (input) {
    input_.clear();
    ++inputPurges_;
  }
  if (output) ++outputPurges_;
  return true;
}

bool FakeSerialPort::Drain() {
  std::lock_guard<std::mutex> lock(mutex_);
  return usable_;
}
