#pragma once
// The lock around one byte queue.  None until Init; Delete releases it.
#include <memory>
#include <mutex>

class CommLock {
 public:
  CommLock() = default;
  CommLock(const CommLock&) = delete;
  CommLock& operator=(const CommLock&) = delete;

  void Init() { record_ = std::make_unique<std::mutex>(); }
  void Enter() {
    if (record_ != nullptr) record_->lock();
  }
  // Takes the lock only when nobody holds it; never waits.
  bool TryEnter() { return record_ != nullptr && record_->try_lock(); }
  void Leave() {
    if (record_ != nullptr) record_->unlock();
  }
  void Delete() { record_.reset(); }

 private:
  std::unique_ptr<std::mutex> record_;
};

// Holds a CommLock for one scope.
class CommLockHold {
 public:
  explicit CommLockHold(CommLock& lock) : lock_(lock) { lock_.Enter(); }
  ~CommLockHold() { lock_.Leave(); }
  CommLockHold(const CommLockHold&) = delete;
  CommLockHold& operator=(const CommLockHold&) = delete;

 private:
  CommLock& lock_;
};
