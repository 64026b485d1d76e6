// Door output into a recording line (the tests' comm object that keeps the
// bytes it is handed, so no thread or socket is involved): pipe-coloured menu text
// through DoorWritePipeLn, and ANSI art through DoorWrite.  What the door's
// main thread pays per byte it shows, the local mirror included.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "ansi_art.h"
#include "app/menu.h"
#include "door/io/output.h"
#include "screen/console/model.h"
#include "support/recording_comm.h"

namespace {

void BM_PipeTextMenuIntoRecordingLine(benchmark::State& state) {
  RecordingComm line;
  ConsoleResetModel();
  for (auto _ : state) {
    line.ClearSent();  // keeps the memory bounded; the counts go on
    DrawMenu();
  }
  benchmark::DoNotOptimize(line.Sent().data());
  state.SetBytesProcessed(line.SentBytes());
  state.counters["sends_per_menu"] =
      static_cast<double>(line.Sends()) / static_cast<double>(state.iterations());
  state.counters["line_bytes_per_menu"] =
      static_cast<double>(line.SentBytes()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PipeTextMenuIntoRecordingLine);

void BM_DoorWriteArtIntoRecordingLine(benchmark::State& state) {
  static const std::string art = bench::AnsiArtStream(1 << 20);
  RecordingComm line;
  ConsoleResetModel();
  for (auto _ : state) {
    line.ClearSent();
    std::string_view rest(art);
    while (!rest.empty()) {
      const std::size_t n = std::min<std::size_t>(rest.size(), 255);
      DoorWrite(rest.substr(0, n));
      rest.remove_prefix(n);
    }
  }
  benchmark::DoNotOptimize(line.Sent().data());
  state.SetBytesProcessed(line.SentBytes());
}
BENCHMARK(BM_DoorWriteArtIntoRecordingLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
