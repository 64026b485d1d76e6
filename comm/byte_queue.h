#pragma once
// A fixed-capacity byte queue between a driver thread and the door's main
// thread.  The stored bytes stay contiguous from `start`, so the sending side
// can hand one run to a single send call.  The queue locks nothing itself:
// every Put, Get and Clear happens under the driver's lock for this queue;
// only Used and Free are read without it (polling), which is why the count is
// an atomic.
#include <atomic>
#include <cstdint>
#include <memory>

class ByteQueue {
 public:
  // Both blocks (data and scratch) of `capacity` bytes, zero-filled.  A
  // negative capacity makes an empty queue that holds nothing.
  explicit ByteQueue(std::int32_t capacity);
  ByteQueue(const ByteQueue&) = delete;
  ByteQueue& operator=(const ByteQueue&) = delete;

  std::int32_t Capacity() const { return capacity_; }
  std::int32_t Used() const { return last_.load(std::memory_order_relaxed) + 1; }
  std::int32_t Free() const { return capacity_ - Used(); }
  // Offset of the oldest stored byte in the data block.
  std::int32_t Start() const { return start_; }

  // Appends up to `count` bytes; returns how many were stored (0 for a
  // negative count or a full queue).  Moves the stored bytes to the front
  // first when the new ones would run past the end of the block.
  std::int32_t Put(const void* source, std::int32_t count);
  // Copies up to `count` bytes from the front; with `remove` also drops
  // them.  Returns how many were copied (0 for a negative count).
  std::int32_t Get(void* destination, std::int32_t count, bool remove);
  // Empties the queue; start stays where it is.
  void Clear();

  // The owning driver's staging block of Capacity() bytes; the queue's own
  // operations never touch it.
  std::uint8_t* Scratch() { return scratch_.get(); }

 private:
  std::int32_t capacity_;
  std::int32_t start_ = 0;
  std::atomic<std::int32_t> last_{-1};  // stored count minus one
  std::unique_ptr<std::uint8_t[]> data_;
  std::unique_ptr<std::uint8_t[]> scratch_;
};
