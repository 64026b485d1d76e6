#include "comm/comm_event.h"

CommEvent::~CommEvent() {
  if (event_ != nullptr) {
    event_->Set();
    CloseHandle();
  }
}

bool CommEvent::Create(bool signalled) {
  auto made = std::make_unique<platform::Event>();
  if (!made->Create(signalled)) return false;
  event_ = std::move(made);
  return true;
}

void CommEvent::Set() {
  if (event_ != nullptr) event_->Set();
}

void CommEvent::Reset() {
  if (event_ != nullptr) event_->Reset();
}

bool CommEvent::WaitFor(int ms) { return event_ != nullptr && event_->Wait(ms); }

void CommEvent::CloseHandle() { event_.reset(); }
