// Door output into a recording line (a comm object that keeps the bytes it
// is handed, so no thread or socket is involved): pipe-coloured menu text
// through DoorWritePipeLn, and ANSI art through DoorWrite.  What the door's
// main thread pays per byte it shows, the local mirror included.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "ansi_art.h"
#include "comm/comm_object.h"
#include "comm/dispatch.h"
#include "door/io/output.h"
#include "screen/ansi.h"
#include "screen/console_model.h"

namespace {

// Counts what the door sends and sums its bytes, so the work cannot be
// optimised away.  Every send succeeds at once.
class RecordingLine : public CommObject {
 public:
  long long bytes = 0;
  long long sends = 0;
  std::uint64_t sum = 0;

  void OpenHandle(CommHandle) override {}
  bool OpenPort(std::uint8_t, std::int32_t, std::uint8_t, char, std::uint8_t) override {
    return true;
  }
  bool OpenPortNumber(std::uint8_t) override { return true; }
  void GetModemStatus(std::uint8_t& line, std::uint8_t& modem) override {
    line = 0;
    modem = 8 + 128;
  }
  void SetLine(std::int32_t, char, std::uint8_t, std::uint8_t) override {}
  std::int32_t GetBaudRate() override { return 115200; }
  void GetBufferStatus(std::int32_t& recvFree, std::int32_t& sendFree, std::int32_t& recvUsed,
                       std::int32_t& sendUsed) override {
    recvFree = sendFree = 32768;
    recvUsed = sendUsed = 0;
  }
  void SetDtr(bool) override {}
  bool CharAvailable() override { return false; }
  bool Carrier() override { return true; }
  bool CanSend(std::int32_t) override { return true; }
  char GetChar() override { return '\0'; }
  bool SendChar(char c) override {
    std::int32_t sent = 0;
    SendBlock(&c, 1, sent);
    return sent == 1;
  }
  CommHandle GetHandle() override { return -1; }
  void Close() override {}
  void SendBlock(const char* buffer, std::int32_t count, std::int32_t& sent) override {
    for (std::int32_t i = 0; i < count; ++i) sum += static_cast<std::uint8_t>(buffer[i]);
    bytes += count;
    ++sends;
    sent = count;
  }
  void ReadBlock(char*, std::int32_t, std::int32_t& got) override { got = 0; }
  void PurgeOutput() override {}
  void PurgeInput() override {}
  void PauseCom(bool) override {}
  void ResumeCom(bool) override {}
  void SetThreadProcs(ThreadEntry, ThreadEntry) override {}
};

// The door's menu, as the menu writes it.
constexpr const char* kMenuLines[] = {
    "|15[|101|15] |11ANSI     Test Suite",
    "|15[|102|15] |11VT240    Test Suite",
    "|15[|103|15] |11TVI-912c Test Suite",
    "|15[|124|15] |11ANSI Music",
    "|15[|109|15] |11Quit",
    "|14",
    "Selection|15:|11",
};

void BM_PipeTextMenuIntoRecordingLine(benchmark::State& state) {
  RecordingLine line;
  CommInstallForTest(&line, kTelnetLine);
  ConsoleResetModel();
  AnsiResetForTest();
  for (auto _ : state) {
    DoorClearScreen();
    for (const char* text : kMenuLines) DoorWritePipeLn(text);
  }
  CommInstallForTest(nullptr, kTelnetLine);
  benchmark::DoNotOptimize(line.sum);
  state.SetBytesProcessed(line.bytes);
  state.counters["sends_per_menu"] =
      static_cast<double>(line.sends) / static_cast<double>(state.iterations());
  state.counters["line_bytes_per_menu"] =
      static_cast<double>(line.bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PipeTextMenuIntoRecordingLine);

void BM_DoorWriteArtIntoRecordingLine(benchmark::State& state) {
  static const std::string art = bench::AnsiArtStream(1 << 20);
  RecordingLine line;
  CommInstallForTest(&line, kTelnetLine);
  ConsoleResetModel();
  AnsiResetForTest();
  for (auto _ : state) {
    std::string_view rest(art);
    while (!rest.empty()) {
      const std::size_t n = std::min<std::size_t>(rest.size(), 255);
      DoorWrite(rest.substr(0, n));
      rest.remove_prefix(n);
    }
  }
  CommInstallForTest(nullptr, kTelnetLine);
  benchmark::DoNotOptimize(line.sum);
  state.SetBytesProcessed(line.bytes);
}
BENCHMARK(BM_DoorWriteArtIntoRecordingLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
