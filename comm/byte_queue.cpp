#include "comm/byte_queue.h"

#include <algorithm>
#include <cstring>

#include "platform/cpu_bytes.h"

namespace {

// How far ahead of its puts the producer asks for the block's lines, and
// for how many: about one door text's worth, a few texts ahead.
constexpr std::size_t kAheadBytes = 1024;
constexpr std::size_t kAheadLines = 4;
constexpr std::size_t kLineBytes = 64;
// Smaller queues are not asked ahead for: their whole block is a few lines.
constexpr std::size_t kAheadMinCapacity = 2 * kAheadBytes;

}  // namespace

ByteQueue::ByteQueue(std::int32_t capacity)
    : capacity_(std::max<std::int32_t>(capacity, 0)),
      data_(std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(capacity_))),
      scratch_(
          std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(capacity_))) {}

std::int32_t ByteQueue::Put(const void* source, std::int32_t count) {
  if (count <= 0 || capacity_ == 0) return 0;
  const std::uint64_t stored = stored_.load(std::memory_order_relaxed);
  const auto capacity = static_cast<std::uint64_t>(capacity_);
  // The consumer only ever frees more room: what was free at the last look
  // still is.  Its position is read again only when that is not enough.
  if (capacity - (stored - takenSeen_) < static_cast<std::uint64_t>(count))
    takenSeen_ = taken_.load();
  const auto n = static_cast<std::int32_t>(
      std::min(capacity - (stored - takenSeen_), static_cast<std::uint64_t>(count)));
  if (n <= 0) return 0;
  const std::size_t at = storeAt_;
  const auto size = static_cast<std::size_t>(capacity_);
  const std::size_t first = std::min(static_cast<std::size_t>(n), size - at);
  const auto* from = static_cast<const std::uint8_t*>(source);
  std::memcpy(data_.get() + at, from, first);
  if (first < static_cast<std::size_t>(n))
    std::memcpy(data_.get(), from + first, static_cast<std::size_t>(n) - first);
  const std::uint64_t next = stored + static_cast<std::uint64_t>(n);
  // n is at most the capacity: one step back round the end at most.
  storeAt_ = at + static_cast<std::size_t>(n) >= size ? at + static_cast<std::size_t>(n) - size
                                                      : at + static_cast<std::size_t>(n);
  if (size >= kAheadMinCapacity) {
    for (std::size_t line = 0; line < kAheadLines; ++line) {
      const std::size_t ahead = storeAt_ + kAheadBytes + line * kLineBytes;
      // The consumer on another processor read these lines last: asked
      // for early, their copies go while the producer does other work.
      platform::PrefetchForWriting(data_.get() + (ahead >= size ? ahead - size : ahead));
    }
  }
  stored_.store(next, std::memory_order_release);
  return n;
}

ByteQueue::Runs ByteQueue::Front() const {
  const std::uint64_t taken = taken_.load(std::memory_order_relaxed);
  const std::uint64_t stored = stored_.load();
  const auto used = static_cast<std::size_t>(stored - taken);
  const std::size_t at = At(taken);
  const std::size_t first = std::min(used, static_cast<std::size_t>(capacity_) - at);
  return {{data_.get() + at, static_cast<std::int32_t>(first)},
          {data_.get(), static_cast<std::int32_t>(used - first)}};
}

void ByteQueue::Remove(std::int32_t count) {
  if (count <= 0) return;
  const std::uint64_t taken = taken_.load(std::memory_order_relaxed);
  const std::uint64_t stored = stored_.load();
  taken_.store(taken + std::min<std::uint64_t>(static_cast<std::uint64_t>(count), stored - taken));
}

std::int32_t ByteQueue::Get(void* destination, std::int32_t count, bool remove) {
  if (count <= 0) return 0;
  const Runs runs = Front();
  const std::int32_t first = std::min(count, runs.first.count);
  const std::int32_t second = std::min(count - first, runs.second.count);
  // memmove: the drivers peek into the scratch block and then remove into
  // it again, so source and destination never overlap, but a caller could
  // hand a pointer into the data block itself.
  auto* to = static_cast<std::uint8_t*>(destination);
  std::memmove(to, runs.first.bytes, static_cast<std::size_t>(first));
  std::memmove(to + first, runs.second.bytes, static_cast<std::size_t>(second));
  if (remove) Remove(first + second);
  return first + second;
}

void ByteQueue::Clear() {
  // In this order a Used read meanwhile finds the queue empty, not full.
  stored_.store(0);
  taken_.store(0);
  takenSeen_ = 0;
  storeAt_ = 0;
}
