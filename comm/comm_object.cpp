// The operations every line shares.
#include "comm/comm_object.h"

#include <cstdint>

#include "platform/clock.h"
#include "platform/wait.h"

namespace {

// The pause between two looks at a draining send queue: short enough that
// the exit is not held up, long enough not to spin.
constexpr int kDrainStepMs = 2;
constexpr int kFlushStepMs = 1;

// The modem status of a line without a modem has bit 3 always.
constexpr std::uint8_t kNoModemStatus = 8;

}  // namespace

bool CommObject::OpenPort(std::uint8_t port, std::int32_t baud, std::uint8_t dataBits, char parity,
                          std::uint8_t stopBits) {
  const bool opened = OpenPortNumber(port);
  SetLine(baud, parity, dataBits, stopBits);
  return opened;
}

void CommObject::GetModemStatus(std::uint8_t& lineStatus, std::uint8_t& modemStatus) {
  lineStatus = 0;
  modemStatus = static_cast<std::uint8_t>(kNoModemStatus | (Carrier() ? kStatusCarrier : 0));
}

void CommObject::SetLine(std::int32_t, char, std::uint8_t, std::uint8_t) {}

std::int32_t CommObject::GetBaudRate() { return kBaudRate; }

void CommObject::SetDtr(bool on) {
  if (!on) Close();
}

bool CommObject::CanSend(std::int32_t count) { return GetBufferStatus().sendFree >= count; }

char CommObject::GetChar() {
  char c = 0;
  std::int32_t got = 0;
  ReadBlock(&c, 1, got);
  return got == 1 ? c : '\0';
}

bool CommObject::SendChar(char c) {
  std::int32_t sent = 0;
  SendBlock(&c, 1, sent);
  return sent == 1;
}

std::string CommObject::QueryText() { return std::string(); }

bool CommObject::InitSucceeded() { return !InitFailed; }

void CommObject::SendBlockEx(const char* buffer, std::int32_t count, std::int32_t& sent,
                             std::int32_t) {
  SendBlock(buffer, count, sent);
}

void CommObject::PauseCom(bool closeLine) {
  if (closeLine) {
    Close();
  } else {
    StopThreads();
  }
}

void CommObject::SendString(const std::string& text) {
  const std::string copy = text.substr(0, kCommTextCapacity);
  std::int32_t sent = 0;
  SendBlock(copy.data(), static_cast<std::int32_t>(copy.size()), sent);
}

void CommObject::SetFlowControl(bool, bool, bool) {}

void CommObject::SetThreadProcs(ThreadEntry, ThreadEntry) {}

// Returns while one byte is still queued (the operation's contract); the
// writer sends that byte on its own.  Each pass pauses briefly so that a
// call without a slice procedure does not spin.
void CommObject::FlushOutput(void (*slice)()) {
  while (GetBufferStatus().sendUsed > 1 && Carrier()) {
    platform::WaitMs(kFlushStepMs);
    if (slice != nullptr) {
      slice();
      slice();
    }
  }
}

bool CommObject::OutputPending() { return GetBufferStatus().sendUsed > 0; }

bool CommObject::DrainOutput(int ms) {
  const std::int64_t deadline = platform::MonotonicMs() + (ms > 0 ? ms : 0);
  for (;;) {
    if (!OutputPending()) return true;
    if (!Carrier()) return false;
    const std::int64_t left = deadline - platform::MonotonicMs();
    if (left <= 0) return false;
    platform::WaitMs(left < kDrainStepMs ? static_cast<int>(left) : kDrainStepMs);
  }
}

bool CommObject::AskClientTerminal() { return false; }

TerminalTold CommObject::ClientTerminalTold() { return {}; }

void CommObject::EndClientQuestions() {}
