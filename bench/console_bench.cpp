// The sysop's terminal: the bytes and writes the presenter sends for a
// full-screen change, and what it does under a flood of output.  The
// presenter runs on a recording sink (the test seam of screen/presenter/link.h) as
// it would on a terminal; a small terminal emulator replays everything it
// sent, so the final check is made on what a terminal would show.
//
//   console_bench [--flood-mib=4]
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "ansi_art.h"
#include "door/io/output.h"
#include "door/records.h"
#include "platform/clock.h"
#include "report.h"
#include "screen/ansi/sgr.h"
#include "screen/console/cp437.h"
#include "screen/console/model.h"
#include "screen/console/window.h"
#include "screen/presenter/link.h"
#include "screen/presenter/presenter.h"
#include "tests/screen/presenter/terminal_mirror.h"

namespace {

constexpr long long kMaxChangeBytes = 4096;  // "a few kilobytes"

TerminalMirror g_terminal;
long long g_writes = 0;
long long g_bytes = 0;

void Sink(std::string_view bytes) {
  ++g_writes;
  g_bytes += static_cast<long long>(bytes.size());
  g_terminal.Feed(bytes);
}

// Writes and bytes of one flush.
struct Flush {
  long long writes = 0;
  long long bytes = 0;
};

Flush FlushNow() {
  const long long writes = g_writes, bytes = g_bytes;
  PresenterFlush();
  return {g_writes - writes, g_bytes - bytes};
}

// The menu as the door draws it.
void DrawMenu() {
  DoorClearScreen();
  for (const char* line :
       {"|15[|101|15] |11ANSI     Test Suite", "|15[|102|15] |11VT240    Test Suite",
        "|15[|103|15] |11TVI-912c Test Suite", "|15[|124|15] |11ANSI Music", "|15[|109|15] |11Quit",
        "|14", "Selection|15:|11"}) {
    DoorWritePipeLn(line);
  }
}

// The ANSI test screen up to its pause, as the caller receives it.
void DrawAnsiScreen() {
  DoorWrite("\x1b[20;1HRow 25 Before Clear Screen"
            "Screen Clear Test\x1b[2JScreen Should Be Cleared (note cursor position).\r\n"
            "\x1b[5;1HClear End of Line Test   12345\x1b[5;25H\x1b[K\r\n"
            "Line # 5 Should only read Clear End of Line Test, no numbers\r\n"
            "\x1b[5mBlink\x1b[0m \x1b[6mRAPID Blink\x1b[0m \x1b[1mHigh\x1b[0m and "
            "\x1b[2mLow\x1b[0m Intensity\r\n"
            "\x1b[3mItalics \x1b[0m \x1b[4mUnderline\x1b[0m \x1b[7mReverse \x1b[0m\x1b[=1h 80x40 "
            "Column Mode\r\n"
            "Bell \a\r\n");
  DoorWritePipe("-=:[PAUSE]:=-");
}

// A screen of art: `lines` rows of the art stream after a clear.
void DrawArtScreen(std::size_t skip) {
  static const std::string art = bench::AnsiArtStream(1 << 16);
  std::size_t at = 0;
  for (std::size_t i = 0; i < skip; ++i) at = art.find("\r\n", at) + 2;
  std::size_t end = at;
  for (int row = 0; row < kScreenRows - 1; ++row) end = art.find("\r\n", end) + 2;
  DoorWrite("\x1b[2J");
  for (std::string_view rest(art.data() + at, end - at); !rest.empty();) {
    const std::size_t n = std::min<std::size_t>(rest.size(), 255);
    DoorWrite(rest.substr(0, n));
    rest.remove_prefix(n);
  }
}

int SgrForeground(std::uint8_t attr) {
  return (attr & 0x08 ? 90 : 30) + PcToAnsiColour(attr & 0x07);
}

// Cells where the replayed terminal differs from the model.
int WrongCells() {
  int wrong = 0;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const ConsoleCell& cell = ScreenCell(column, row);
      const MirrorCell& shown = g_terminal.cells[row][column];
      if (shown.glyph != Cp437Glyph(cell.ch) || shown.fg != SgrForeground(cell.attr) ||
          shown.bg != 40 + PcToAnsiColour((cell.attr >> 4) & 0x07)) {
        ++wrong;
      }
    }
  }
  return wrong;
}

std::string FlushText(const Flush& f) {
  return std::to_string(f.bytes) + " bytes in " + std::to_string(f.writes) + " write" +
         (f.writes == 1 ? "" : "s");
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t floodMiB = std::stoul(bench::Option(argc, argv, "flood-mib", "4"));
  DoorSession.LocalMode = true;  // no line: only the local console is drawn
  ConsoleResetModel();
  PresenterStartForTest(Sink);

  DrawMenu();
  const Flush first = FlushNow();
  DrawAnsiScreen();
  const Flush toAnsi = FlushNow();
  DoorClearScreen();
  DrawMenu();
  const Flush toMenu = FlushNow();
  DrawArtScreen(0);
  const Flush toArt = FlushNow();
  DrawArtScreen(kScreenRows);
  const Flush artToArt = FlushNow();
  const Flush nothing = FlushNow();

  // The flood: art as fast as the emulator takes it, the presenter left to
  // its own flushes, then the flush the door makes before it waits.
  const std::string art = bench::AnsiArtStream(1 << 20);
  const long long writesBefore = g_writes, bytesBefore = g_bytes;
  const long long startMs = platform::MonotonicMs();
  for (std::size_t r = 0; r < floodMiB; ++r) {
    for (std::string_view rest(art); !rest.empty();) {
      const std::size_t n = std::min<std::size_t>(rest.size(), 255);
      DoorWrite(rest.substr(0, n));
      rest.remove_prefix(n);
    }
  }
  const long long floodMs = platform::MonotonicMs() - startMs;
  FlushNow();
  const long long floodWrites = g_writes - writesBefore;
  const long long floodBytes = g_bytes - bytesBefore;
  const std::size_t pictures =
      floodMiB * static_cast<std::size_t>(std::count(art.begin(), art.end(), 'J'));
  const int wrong = WrongCells();
  PresenterStopForTest();

  bench::Row("sysop terminal: first picture (menu)", FlushText(first));
  bench::Row("sysop terminal: menu -> ANSI test screen", FlushText(toAnsi), "few KB, 1 write",
             bench::Verdict(toAnsi.bytes <= kMaxChangeBytes && toAnsi.writes == 1));
  bench::Row("sysop terminal: ANSI test screen -> menu", FlushText(toMenu), "few KB, 1 write",
             bench::Verdict(toMenu.bytes <= kMaxChangeBytes && toMenu.writes == 1));
  bench::Row("sysop terminal: menu -> full screen of art", FlushText(toArt));
  bench::Row("sysop terminal: art -> other art (every cell changes)", FlushText(artToArt));
  bench::Row("sysop terminal: flush with nothing changed", FlushText(nothing), "0 bytes",
             bench::Verdict(nothing.bytes == 0));
  bench::Row("sysop terminal: flood of " + std::to_string(floodMiB) + " MiB art (" +
                 std::to_string(pictures) + " pictures, " + std::to_string(floodMs) + " ms)",
             std::to_string(floodWrites) + " writes, " +
                 bench::Fixed(static_cast<double>(floodBytes) / 1024, 0) + " KiB");
  bench::Row(
      "sysop terminal: after the flood, cells unlike the model",
      std::to_string(wrong) +
          (g_terminal.unknown ? " (+" + std::to_string(g_terminal.unknown) + " unknown sequences)"
                              : ""),
      "0", bench::Verdict(wrong == 0 && g_terminal.unknown == 0));
  return 0;
}
