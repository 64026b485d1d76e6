// The local ANSI emulator fed an ANSI-art stream one byte at a time, as the
// door output feeds it: the sysop's mirror of everything the caller gets.
#include <benchmark/benchmark.h>

#include <string>

#include "ansi_art.h"
#include "screen/ansi.h"
#include "screen/console.h"

namespace {

constexpr std::size_t kStreamBytes = 1 << 20;

void BM_AnsiEmulatorArtStream(benchmark::State& state) {
  const std::string art = bench::AnsiArtStream(kStreamBytes);
  ConsoleResetModel();
  AnsiResetForTest();
  for (auto _ : state) {
    for (char c : art) AnsiPutChar(c);
    benchmark::DoNotOptimize(ScreenCell(0, 0));
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) *
                          static_cast<long long>(art.size()));
}
BENCHMARK(BM_AnsiEmulatorArtStream)->Unit(benchmark::kMillisecond);

// Plain text lines only: the emulator's cheapest and most common path.
void BM_AnsiEmulatorPlainText(benchmark::State& state) {
  std::string text;
  while (text.size() < kStreamBytes) text += "Line of plain text the door shows a caller, a menu or a help screen.\r\n";
  ConsoleResetModel();
  AnsiResetForTest();
  for (auto _ : state) {
    for (char c : text) AnsiPutChar(c);
    benchmark::DoNotOptimize(ScreenCell(0, 0));
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) *
                          static_cast<long long>(text.size()));
}
BENCHMARK(BM_AnsiEmulatorPlainText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
