// The local ANSI emulator on an ANSI-art stream and on plain text: the
// sysop's mirror of everything the caller gets.  Fed as door output feeds it
// (AnsiWrite of one door text at a time) and, for comparison, a byte at a
// time; and as a headless door feeds it, with the console keeping no
// picture (AnsiTracker rows).
//
// Before timing anything the program checks that both feeds leave the same
// picture, cursor and emulator state, so a fast path that draws differently
// never gets a figure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "ansi_art.h"
#include "screen/ansi/emulator.h"
#include "screen/console/model.h"
#include "screen/console/window.h"
#include "screen/console/write.h"

namespace {

constexpr std::size_t kStreamBytes = 1 << 20;
constexpr std::size_t kDoorTextBytes = 255;

const std::string& ArtStream() {
  static const std::string art = bench::AnsiArtStream(kStreamBytes);
  return art;
}

const std::string& PlainText() {
  static const std::string text = [] {
    std::string t;
    while (t.size() < kStreamBytes)
      t += "Line of plain text the door shows a caller, a menu or a help screen.\r\n";
    return t;
  }();
  return text;
}

void FeedAsDoorTexts(std::string_view stream) {
  while (!stream.empty()) {
    const std::size_t n = std::min(stream.size(), kDoorTextBytes);
    AnsiWrite(stream.substr(0, n));
    stream.remove_prefix(n);
  }
}

void FeedByteAtATime(std::string_view stream) {
  for (char c : stream) AnsiPutChar(c);
}

std::string Picture() {
  std::string p;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      p += static_cast<char>(ScreenCell(column, row).ch);
      p += static_cast<char>(ScreenCell(column, row).attr);
    }
  }
  p += std::to_string(CursorColumn()) + "," + std::to_string(CursorRow()) + "," +
       std::to_string(TextAttribute) + "," +
       std::to_string(static_cast<int>(ConsoleEmulator().State())) + "," +
       ConsoleEmulator().SequenceParams();
  return p;
}

template <typename Feed>
std::string PictureAfter(std::string_view stream, Feed feed) {
  ConsoleResetModel();
  feed(stream);
  return Picture();
}

bool FeedsAgree(std::string_view stream) {
  return PictureAfter(stream, FeedAsDoorTexts) == PictureAfter(stream, FeedByteAtATime);
}

template <void (*Feed)(std::string_view)>
void Run(benchmark::State& state, const std::string& stream, bool keepPicture = true) {
  ConsoleResetModel();
  ConsoleKeepPicture(keepPicture);
  for (auto _ : state) {
    Feed(stream);
    benchmark::DoNotOptimize(ScreenCell(0, 0));
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) *
                          static_cast<long long>(stream.size()));
}

void BM_AnsiEmulatorArtStream(benchmark::State& state) { Run<FeedAsDoorTexts>(state, ArtStream()); }
void BM_AnsiEmulatorArtStreamByteAtATime(benchmark::State& state) {
  Run<FeedByteAtATime>(state, ArtStream());
}
void BM_AnsiEmulatorPlainText(benchmark::State& state) { Run<FeedAsDoorTexts>(state, PlainText()); }
void BM_AnsiEmulatorPlainTextByteAtATime(benchmark::State& state) {
  Run<FeedByteAtATime>(state, PlainText());
}

void BM_AnsiTrackerArtStream(benchmark::State& state) {
  Run<FeedAsDoorTexts>(state, ArtStream(), false);
}
void BM_AnsiTrackerPlainText(benchmark::State& state) {
  Run<FeedAsDoorTexts>(state, PlainText(), false);
}

BENCHMARK(BM_AnsiEmulatorArtStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnsiEmulatorArtStreamByteAtATime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnsiEmulatorPlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnsiEmulatorPlainTextByteAtATime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnsiTrackerArtStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnsiTrackerPlainText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!FeedsAgree(ArtStream()) || !FeedsAgree(PlainText())) {
    std::fprintf(stderr,
                 "ansi_emulator_bench: AnsiWrite and AnsiPutChar draw different pictures\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
