// SGR: graphic rendition.  The emulator keeps no colours of its own: it
// changes the console's TextAttribute, the same byte the door's colour
// routines read, so both kinds of colour change stay in step.
#include <algorithm>
#include <cstdint>
#include <string>

#include "screen/ansi.h"
#include "screen/ansi_handlers.h"
#include "screen/console_write.h"

namespace {

// ANSI colour order (the last digit of 30-37 and 40-47) to PC colour.
constexpr std::uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint8_t kBlinkBit = 0x80;

void ApplyRendition(int n) {
  if (n >= 30 && n <= 37) {
    // Foreground: bits 0-2 only; bright, background and blink stay.
    TextAttribute = static_cast<std::uint8_t>((TextAttribute & ~0x07) | kAnsiToPc[n - 30]);
    return;
  }
  if (n >= 40 && n <= 47) {
    SetBackColour(kAnsiToPc[n - 40]);
    return;
  }
  switch (n) {
    case 0:  // all off: light grey on black
      ClearIntensityBit();
      SetTextColour(7);
      SetBackColour(0);
      break;
    case 1:  // bold: the bright foreground bit
      SetIntensityBit();
      break;
    case 5:  // blink
      TextAttribute = static_cast<std::uint8_t>(TextAttribute | kBlinkBit);
      break;
    case 7: {  // reverse: foreground and background colours change places
      ClearIntensityBit();
      const std::uint8_t a = TextAttribute;
      TextAttribute =
          static_cast<std::uint8_t>((a & kBlinkBit) | ((a & 0x07) << 4) | ((a >> 4) & 0x07));
      break;
    }
    default:  // everything else is not rendered locally
      break;
  }
}

}  // namespace

void AnsiGraphicRendition() {
  std::string& params = AnsiState.SequenceParams;
  // '\e[m' means '\e[0m'.
  if (params.empty()) {
    ApplyRendition(0);
    return;
  }
  // The values NextParam hands out one call after another, read in one pass
  // (colour changes are most of what art sends, and cutting the text down a
  // value at a time costs more than the colours): each ";" ends a value, an
  // empty one being 0; the text after the last ";" is a value unless empty.
  // Values saturate at kMaxParamValue the same way.
  int value = 0;
  bool open = false;
  for (const char c : params) {
    if (c == ';') {
      ApplyRendition(value);
      value = 0;
      open = false;
      continue;
    }
    open = true;
    if (c >= '0' && c <= '9') value = std::min(value * 10 + (c - '0'), kMaxParamValue);
  }
  if (open) ApplyRendition(value);
  params.clear();
}
