// Colour sequences for PC attributes, naming only what changed.
#include "screen/ansi/sgr.h"

namespace {

constexpr int kForegroundMask = 0x0F;
constexpr int kBrightBit = 0x08;
constexpr int kBlinkBit = 0x80;

int ForegroundParam(int attr) {
  int fg = attr & kForegroundMask;
  return ((fg & kBrightBit) != 0 ? 90 : 30) + PcToAnsiColour(fg & 7);
}

int BackgroundParam(int attr) { return 40 + PcToAnsiColour((attr >> 4) & 7); }

void AppendParam(std::string& out, bool& first, int value) {
  out += first ? "\x1b[" : ";";
  first = false;
  out += std::to_string(value);
}

}  // namespace

int PcToAnsiColour(int pc) {
  // Swap bit 0 (blue on the PC, red in ANSI) with bit 2.
  return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}

void AppendSgrChange(std::string& out, int from, std::uint8_t to) {
  if (from == to) return;
  bool first = true;
  if (from < 0) {
    AppendParam(out, first, 0);
    AppendParam(out, first, ForegroundParam(to));
    AppendParam(out, first, BackgroundParam(to));
    if ((to & kBlinkBit) != 0) AppendParam(out, first, 5);
    out += 'm';
    return;
  }
  if ((from & kForegroundMask) != (to & kForegroundMask)) {
    // Terminals that show 90-97 as bold plus the colour (the Linux console,
    // many emulators) keep the bold for a later 30-37: take it off first.
    if ((from & kBrightBit) != 0 && (to & kBrightBit) == 0) AppendParam(out, first, 22);
    AppendParam(out, first, ForegroundParam(to));
  }
  if (((from >> 4) & 7) != ((to >> 4) & 7)) AppendParam(out, first, BackgroundParam(to));
  if ((from & kBlinkBit) != (to & kBlinkBit))
    AppendParam(out, first, (to & kBlinkBit) != 0 ? 5 : 25);
  out += 'm';
}
