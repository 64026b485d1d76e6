#include "comm/comm_thread.h"

bool CommThread::Start(std::int32_t stackBytes, void (*entry)(void*), void* argument) {
  CloseHandle();
  std::size_t stack = stackBytes > 0 ? static_cast<std::size_t>(stackBytes) : 0;
  record_ = platform::StartThread(stack, entry, argument);
  return record_ != nullptr;
}

void CommThread::Join() {
  platform::JoinThread(record_);
  record_ = nullptr;
}

void CommThread::CloseHandle() {
  platform::DetachThread(record_);
  record_ = nullptr;
}
