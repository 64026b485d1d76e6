// ByteQueue, the ring between the door's main thread and a line's threads:
// the door's put of one byte at a time, a put of one door text at a time,
// and the sending side's peek-then-remove take of everything queued.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "comm/byte_queue.h"

namespace {

// The drivers' queue size.
constexpr std::int32_t kCapacity = 32768;
// Bytes put between two takes: a burst the door queues before the sending
// thread gets to it.
constexpr std::int32_t kBurst = 4096;

// One byte per Put, then one take of the whole burst.
void BM_ByteQueuePutByteTakeBurst(benchmark::State& state) {
  ByteQueue queue(kCapacity);
  std::vector<std::uint8_t> out(kCapacity);
  for (auto _ : state) {
    for (std::int32_t i = 0; i < kBurst; ++i) {
      const std::uint8_t b = static_cast<std::uint8_t>(i);
      queue.Put(&b, 1);
    }
    const std::int32_t n = queue.Get(out.data(), kCapacity, false);
    queue.Get(out.data(), n, true);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_ByteQueuePutByteTakeBurst);

// Puts of `range(0)` bytes (a door text is at most 255), then the same take.
void BM_ByteQueuePutBlockTakeBurst(benchmark::State& state) {
  const std::int32_t block = static_cast<std::int32_t>(state.range(0));
  ByteQueue queue(kCapacity);
  std::vector<std::uint8_t> in(static_cast<std::size_t>(block), 'x');
  std::vector<std::uint8_t> out(kCapacity);
  for (auto _ : state) {
    for (std::int32_t put = 0; put < kBurst; put += block) queue.Put(in.data(), block);
    const std::int32_t n = queue.Get(out.data(), kCapacity, false);
    queue.Get(out.data(), n, true);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * ((kBurst + block - 1) / block) * block);
}
BENCHMARK(BM_ByteQueuePutBlockTakeBurst)->Arg(16)->Arg(255);

// A take of part of what is queued leaves the rest further round the ring;
// puts then go round the end of the block.
void BM_ByteQueuePartialTakes(benchmark::State& state) {
  ByteQueue queue(kCapacity);
  std::vector<std::uint8_t> in(255, 'y');
  std::vector<std::uint8_t> out(kCapacity);
  for (auto _ : state) {
    while (queue.Put(in.data(), 255) == 255) {}
    queue.Get(out.data(), 1000, true);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ByteQueuePartialTakes);

}  // namespace

BENCHMARK_MAIN();
