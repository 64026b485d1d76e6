// SGR: graphic rendition.  The emulator keeps no colours of its own: it
// changes the console's TextAttribute, the same byte the door's colour
// routines read, so both kinds of colour change stay in step.
#include <cstdint>

#include "screen/ansi.h"
#include "screen/ansi_handlers.h"
#include "screen/console.h"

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
  // '\e[m' means '\e[0m'.
  if (AnsiState.SequenceParams.empty()) {
    ApplyRendition(0);
    return;
  }
  while (!AnsiState.SequenceParams.empty()) ApplyRendition(NextParam());
}
