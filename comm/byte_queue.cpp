#include "comm/byte_queue.h"

#include <algorithm>
#include <cstring>

ByteQueue::ByteQueue(std::int32_t capacity)
    : capacity_(std::max<std::int32_t>(capacity, 0)),
      data_(new std::uint8_t[static_cast<std::size_t>(capacity_)]()),
      scratch_(new std::uint8_t[static_cast<std::size_t>(capacity_)]()) {}

std::int32_t ByteQueue::Put(const void* source, std::int32_t count) {
  if (count <= 0) return 0;
  const std::int32_t used = Used();
  // 64-bit sum: count may be anything up to the largest 32-bit value.
  if (start_ > 0 && static_cast<std::int64_t>(start_) + used + count > capacity_) {
    std::memmove(data_.get(), data_.get() + start_, static_cast<std::size_t>(used));
    start_ = 0;
  }
  const std::int32_t n = std::min(capacity_ - used, count);
  if (n <= 0) return 0;
  if (n == 1) {  // the door's usual put: one byte, no library call
    data_[static_cast<std::size_t>(start_ + used)] = *static_cast<const std::uint8_t*>(source);
  } else {
    std::memcpy(data_.get() + start_ + used, source, static_cast<std::size_t>(n));
  }
  last_.store(used + n - 1, std::memory_order_relaxed);
  return n;
}

std::int32_t ByteQueue::Get(void* destination, std::int32_t count, bool remove) {
  if (count <= 0) return 0;
  const std::int32_t used = Used();
  const std::int32_t n = std::min(used, count);
  if (n <= 0) return 0;
  // memmove: the drivers peek into the scratch block and then remove into
  // it again, so source and destination never overlap, but a caller could
  // hand a pointer into the data block itself.
  std::memmove(destination, data_.get() + start_, static_cast<std::size_t>(n));
  if (remove) {
    if (n == used) {
      start_ = 0;
      last_.store(-1, std::memory_order_relaxed);
    } else {
      start_ += n;
      last_.store(used - n - 1, std::memory_order_relaxed);
    }
  }
  return n;
}

void ByteQueue::Clear() { last_.store(-1, std::memory_order_relaxed); }
