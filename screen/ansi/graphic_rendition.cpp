// SGR: graphic rendition.  The emulator keeps no colours of its own: it
// changes the console's TextAttribute, the same byte the door's colour
// routines read, so both kinds of colour change stay in step.
#include <array>
#include <cstdint>
#include <string_view>

#include "screen/ansi/attribute.h"
#include "screen/ansi/handlers.h"
#include "screen/ansi/sgr_cache.h"
#include "screen/console/write.h"

namespace {

// ANSI colour order (the last digit of 30-37 and 40-47) to PC colour.
constexpr std::uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The attribute after one SGR value, worked out.
constexpr std::uint8_t RenditionOf(std::uint8_t a, int n) {
  if (n >= 30 && n <= 37) {
    // Foreground: bits 0-2 only; bright, background and blink stay.
    return static_cast<std::uint8_t>((a & ~0x07) | kAnsiToPc[n - 30]);
  }
  if (n >= 40 && n <= 47) return WithBackColour(a, kAnsiToPc[n - 40]);
  switch (n) {
    case 0:  // all off: light grey on black, blink off
      return WithBackColour(WithTextColour(WithoutIntensity(a), 7), 0);
    case 1:  // bold: the bright foreground bit
      return WithIntensity(a);
    case 5:  // blink
      return static_cast<std::uint8_t>(a | kBlinkBit);
    case 7: {  // reverse: foreground and background colours change places
      a = WithoutIntensity(a);
      return static_cast<std::uint8_t>((a & kBlinkBit) | ((a & 0x07) << 4) | ((a >> 4) & 0x07));
    }
    default:  // everything else is not rendered locally
      return a;
  }
}

// The change that makes `fromClear` of a clear attribute and `fromFull` of
// a full one: a bit it keeps is 0 from the clear one and 1 from the full
// one; a bit it sets is 1 from both.
constexpr RenditionChange ChangeBetween(std::uint8_t fromClear, std::uint8_t fromFull) {
  return {static_cast<std::uint8_t>(fromFull & ~fromClear), fromClear};
}

// Every value but 7 (reverse) changes some bits of the attribute to fixed
// values: (a & keep) | set.  Values from kTabled on change nothing.
constexpr int kTabled = 48;
constexpr std::array<RenditionChange, kTabled> kChanges = [] {
  std::array<RenditionChange, kTabled> changes{};
  for (int n = 0; n < kTabled; ++n)
    changes[static_cast<std::size_t>(n)] =
        ChangeBetween(RenditionOf(0x00, n), RenditionOf(0xFF, n));
  return changes;
}();

// The table gives what RenditionOf gives, for every attribute.
constexpr bool TableAgrees() {
  for (int n = 0; n < kTabled; ++n) {
    if (n == 7) continue;
    const RenditionChange c = kChanges[static_cast<std::size_t>(n)];
    for (int a = 0; a < 256; ++a) {
      const auto attr = static_cast<std::uint8_t>(a);
      if (c.Applied(attr) != RenditionOf(attr, n)) return false;
    }
  }
  return true;
}
static_assert(TableAgrees());

std::uint8_t Rendition(std::uint8_t a, int n) {
  if (n == 7 || n >= kTabled) return RenditionOf(a, n);
  return kChanges[static_cast<std::size_t>(n)].Applied(a);
}

// The attribute after all the values of `params`, in order.
std::uint8_t RenditionsOf(std::uint8_t attr, std::string_view params) {
  // '\e[m' means '\e[0m'.
  if (params.empty()) return Rendition(attr, 0);
  for (ParamReader values(params); !values.Empty();) attr = Rendition(attr, values.Next());
  return attr;
}

// The one change the values of `params` make together; false when there is
// none (a reverse among them).
bool ChangeOf(std::string_view params, RenditionChange& change) {
  std::uint8_t fromClear = 0x00;
  std::uint8_t fromFull = 0xFF;
  for (ParamReader values(params); !values.Empty();) {
    const int n = values.Next();
    if (n == 7) return false;
    fromClear = Rendition(fromClear, n);
    fromFull = Rendition(fromFull, n);
  }
  change = ChangeBetween(fromClear, fromFull);
  return true;
}

}  // namespace

std::uint8_t AnsiLearnRenditionOfShort(std::uint8_t attr, std::string_view params,
                                       std::uint64_t key) {
  RenditionChange change;
  if (!ChangeOf(params, change)) return RenditionsOf(attr, params);
  RememberRendition(key, change);
  return change.Applied(attr);
}

void AnsiGraphicRendition(std::string_view params) {
  if (!params.empty() && params.size() <= kShortParams) {
    // A short text, as a sequence cut by the end of a door text leaves it:
    // looked up like a whole one.
    std::uint64_t packed = 0;
    for (std::size_t i = 0; i < params.size(); ++i)
      packed |= std::uint64_t{static_cast<unsigned char>(params[i])} << (8 * i);
    const std::uint64_t key = RenditionKey(packed, params.size());
    const RenditionChange* const known = RememberedRendition(key);
    TextAttribute = known != nullptr ? known->Applied(TextAttribute)
                                     : AnsiLearnRenditionOfShort(TextAttribute, params, key);
    return;
  }
  TextAttribute = RenditionsOf(TextAttribute, params);
}
