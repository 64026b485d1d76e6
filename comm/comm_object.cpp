// The operations every line driver shares.
#include "comm/comm_object.h"

#include <cstdint>

#include "platform/clock.h"
#include "platform/wait.h"

namespace {

// A length-prefixed text holds at most this many characters.
constexpr std::size_t kTextCapacity = 255;
// The pause between two looks at a draining send buffer: short enough that
// the exit is not held up, long enough not to spin.
constexpr int kDrainStepMs = 2;
constexpr int kFlushStepMs = 1;

}  // namespace

std::string CommObject::QueryText() { return std::string(); }

bool CommObject::InitSucceeded() { return !InitFailed; }

void CommObject::SendBlockEx(const char* buffer, std::int32_t count, std::int32_t& sent,
                             std::int32_t) {
  SendBlock(buffer, count, sent);
}

void CommObject::SendString(const std::string& text) {
  const std::string copy = text.substr(0, kTextCapacity);
  std::int32_t sent = 0;
  SendBlock(copy.data(), static_cast<std::int32_t>(copy.size()), sent);
}

void CommObject::SetFlowControl(bool, bool, bool) {}

// Returns while one byte is still queued (the operation's contract); the
// writer sends that byte on its own.  Each pass pauses briefly so that a
// call without a slice procedure does not spin.
void CommObject::FlushOutput(void (*slice)()) {
  std::int32_t recvFree = 0;
  std::int32_t sendFree = 0;
  std::int32_t recvUsed = 0;
  std::int32_t sendUsed = 0;
  GetBufferStatus(recvFree, sendFree, recvUsed, sendUsed);
  while (sendUsed > 1 && Carrier()) {
    platform::WaitMs(kFlushStepMs);
    GetBufferStatus(recvFree, sendFree, recvUsed, sendUsed);
    if (slice != nullptr) {
      slice();
      slice();
    }
  }
}

bool CommObject::DrainOutput(int ms) {
  const std::int64_t deadline = platform::MonotonicMs() + (ms > 0 ? ms : 0);
  for (;;) {
    std::int32_t recvFree = 0;
    std::int32_t sendFree = 0;
    std::int32_t recvUsed = 0;
    std::int32_t sendUsed = 0;
    GetBufferStatus(recvFree, sendFree, recvUsed, sendUsed);
    if (sendUsed <= 0) return true;
    if (!Carrier()) return false;
    const std::int64_t left = deadline - platform::MonotonicMs();
    if (left <= 0) return false;
    platform::WaitMs(left < kDrainStepMs ? static_cast<int>(left) : kDrainStepMs);
  }
}

bool CommObject::AskClientTerminal() { return false; }

TerminalTold CommObject::ClientTerminalTold() { return {}; }

void CommObject::EndClientQuestions() {}
