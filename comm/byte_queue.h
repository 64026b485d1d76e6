#pragma once
// A fixed-capacity byte queue between a driver thread and the door's main
// thread: a ring, filled by one thread (the producer) and emptied by the
// other (the consumer).  The producer's Put needs no lock: it only writes
// bytes the consumer does not look at and then publishes them, and the
// consumer's take only frees bytes the producer no longer needs.  What does
// need the other side held off is said below; the drivers use their lock
// for the queue for it.  Used and Free may be read by either side at any
// time (polling).
//
// Each side's position lies on a cache line of its own, and the producer
// keeps its own note of how far the consumer has taken, so that a put
// touches nothing the consumer keeps reading or writing.  The producer
// publishes with a release store (a put must not wait for the consumer's
// processor); the consumer's take and every look at the other side's
// position are sequentially consistent, so that a consumer that resets its
// wake event and then looks for bytes pairs with a producer that fences
// after its put (QueuedComm does when the queue was empty).
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

class ByteQueue {
 public:
  // The data and scratch blocks of `capacity` bytes each, allocated and not
  // touched: a page of either costs memory only once bytes were stored on
  // it.  A negative capacity makes an empty queue that holds nothing.
  explicit ByteQueue(std::int32_t capacity);
  ByteQueue(const ByteQueue&) = delete;
  ByteQueue& operator=(const ByteQueue&) = delete;

  std::int32_t Capacity() const { return capacity_; }
  std::int32_t Used() const {
    const std::uint64_t taken = taken_.load();
    const std::uint64_t stored = stored_.load();
    // A pair read while the other side moves may be a little apart.
    return stored > taken ? static_cast<std::int32_t>(std::min<std::uint64_t>(
                                stored - taken, static_cast<std::uint64_t>(capacity_)))
                          : 0;
  }
  std::int32_t Free() const { return capacity_ - Used(); }

  // Producer: appends up to `count` bytes; returns how many were stored (0
  // for a negative count or a full queue).
  std::int32_t Put(const void* source, std::int32_t count);
  // Consumer: copies up to `count` bytes from the front; with `remove` also
  // drops them.  Returns how many were copied (0 for a negative count).
  std::int32_t Get(void* destination, std::int32_t count, bool remove);

  // Consumer: the stored bytes, oldest first, as they lie in the block: one
  // run, or two when they go round its end (the second empty otherwise).
  // They stay stored until Remove.
  struct Run {
    const std::uint8_t* bytes;
    std::int32_t count;
  };
  struct Runs {
    Run first;
    Run second;
  };
  Runs Front() const;
  // Consumer: drops up to `count` bytes from the front.
  void Remove(std::int32_t count);

  // Empties the queue, the next bytes going to the start of the block
  // again, so that a queue that is used for short outputs only keeps using
  // its first pages.  Both sides must be held off (the one calling is one
  // of them).
  void Clear();

  // The owning driver's staging block of Capacity() bytes; the queue's own
  // operations never touch it.
  std::uint8_t* Scratch() { return scratch_.get(); }

 private:
  std::size_t At(std::uint64_t position) const {
    return capacity_ == 0
               ? 0
               : static_cast<std::size_t>(position % static_cast<std::uint64_t>(capacity_));
  }

  static constexpr std::size_t kCacheLine = 64;

  const std::int32_t capacity_;
  std::unique_ptr<std::uint8_t[]> data_;
  std::unique_ptr<std::uint8_t[]> scratch_;
  // Bytes ever stored and ever taken (since the last Clear): the stored
  // bytes are those from taken_ to stored_, each at its position modulo
  // the capacity.  Only the producer moves stored_, only the consumer
  // taken_ (and Clear both).
  alignas(kCacheLine) std::atomic<std::uint64_t> stored_{0};
  // The producer's own: taken_ as it last read it.
  std::uint64_t takenSeen_ = 0;
  // The producer's own: where in the block the next byte goes (stored_
  // modulo the capacity, kept so that a put divides nothing).
  std::size_t storeAt_ = 0;
  alignas(kCacheLine) std::atomic<std::uint64_t> taken_{0};
};
