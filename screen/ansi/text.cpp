// The emulator's path for runs of text, line ends and colour sequences.
// Colour art changes colour every few glyphs, so what costs is finding the
// next control and reading the sequence after it.  The controls of 64
// bytes are found together as one mask, and every control of the mask is
// then taken in turn, the glyphs before it only counted (and, with the
// picture, noted as a run to draw): finding the next control never waits
// for the sequence before it to be read, and the loop ends once per 64
// bytes rather than once per run.  A colour sequence is looked up by its
// bytes up to the first "m" (handlers.h), so a colour text seen before
// costs one look at the table.
#include "screen/ansi/text.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/cpu_bytes.h"
#include "screen/ansi/handlers.h"
#include "screen/ansi/scan.h"
#include "screen/console/write.h"

namespace {

constexpr std::size_t kMaskBytes = 64;
constexpr std::size_t kBitsStep = platform::kBytesBelowStep;

// One step's bits from `p`: the bytes below 0x20.
inline std::uint64_t ControlBitsStep(const char* p) { return platform::BytesBelow<0x20>(p); }

// Bit i set when byte i of the `count` (at most kMaskBytes) at `p` is below
// 0x20.  The bytes from `readable` on may be read; a last part shorter than
// a step is read as the step that ends with it, when that lies there.
[[gnu::always_inline]] inline std::uint64_t ControlBits(const char* p, std::size_t count,
                                                        const char* readable) {
  std::uint64_t bits = 0;
  std::size_t i = 0;
  if (count == kMaskBytes) {
    for (; i < kMaskBytes; i += kBitsStep) bits |= ControlBitsStep(p + i) << i;
    return bits;
  }
  for (; i + kBitsStep <= count; i += kBitsStep) bits |= ControlBitsStep(p + i) << i;
  const std::size_t rest = count - i;
  if (rest == 0) return bits;
  if (static_cast<std::size_t>(p - readable) + count >= kBitsStep) {
    return bits | ((ControlBitsStep(p + count - kBitsStep) >> (kBitsStep - rest)) << i);
  }
  for (; i < count; ++i) bits |= std::uint64_t{static_cast<unsigned char>(p[i]) < 0x20} << i;
  return bits;
}

constexpr char kEsc = '\x1b';
// A colour sequence is looked at as one 8-byte load after its "ESC [": at
// most 7 parameter characters (kShortParams) and the final.
constexpr std::ptrdiff_t kColourSequenceSpan = 2 + 8;

// The path of AnsiDrawText (`kPicture`) and AnsiTrackText.
template <bool kPicture>
const char* TakeText(const char* const p, const char* const end) {
  using namespace ansi_scan;
  const ConsoleCursorSpan cursor = ConsoleCursorNow();
  int y = cursor.y;
  // Glyphs that still fit left of the right column, from the cursor and
  // after a CR; the cursor's column follows from what is left of it.
  const std::ptrdiff_t rowRoom = cursor.right > cursor.left ? cursor.right - cursor.left : 0;
  const std::ptrdiff_t startRoom = cursor.right > cursor.x ? cursor.right - cursor.x : 0;
  std::ptrdiff_t room = startRoom;
  bool carriageReturn = false;
  std::uint8_t attr = TextAttribute;
  // The glyphs from here on are not counted yet.
  const char* glyphs = p;
  // Where the path stops: `end`, or the control it leaves.
  const char* stop = end;
  // With the picture: what the console is to do, done whenever the steps
  // fill up and at the end (a line of art changes colour a dozen times).
  constexpr std::size_t kMaxSteps = 64;
  ConsoleStep steps[kPicture ? kMaxSteps : 1];
  std::size_t count = 0;
  const auto step = [&](ConsoleStep::Kind kind, std::ptrdiff_t run) {
    if constexpr (kPicture) {
      if (run > 0)
        steps[count++] = {ConsoleStep::kRun, static_cast<std::uint8_t>(run), attr, glyphs};
      if (kind != ConsoleStep::kRun) steps[count++] = {kind, 0, attr, nullptr};
      // Room for a run and a line end before the next look.
      if (count + 2 > kMaxSteps) {
        ConsoleWriteSteps(steps, count, end);
        count = 0;
      }
    }
  };
  // The controls of the bytes from `window` (`controls`, as ControlBits
  // gives them), one after another; false when it stopped.  `roomy`: every
  // ESC among them has a colour sequence's bytes after it to look at.
  const auto takeControls = [&](const char* window, std::uint64_t controls, auto roomy) {
    while (controls != 0) {
      const char* const at = window + std::countr_zero(controls);
      controls &= controls - 1;
      const std::ptrdiff_t run = at - glyphs;
      if (*at == kEsc) {
        if (run > room || (!roomy && end - at < kColourSequenceSpan) || at[1] != '[') {
          stop = at;
          return false;
        }
        room -= run;
        step(ConsoleStep::kRun, run);
        glyphs = at;
        // The bytes up to the first "m" are looked up as a remembered
        // colour text's key; only a text not remembered yet is read.
        const std::uint64_t w = platform::bytes8::Load(at + 2);
        const std::uint64_t finals = platform::bytes8::Equal(w, 'm');
        if (finals == 0) {
          stop = at;
          return false;
        }
        const int finalBit = std::countr_zero(finals);  // the top bit of the "m"
        const std::uint64_t key = w & (~std::uint64_t{0} >> (63 - finalBit));
        const auto length = static_cast<std::size_t>(finalBit / 8);
        const RememberedRendition* const known = RememberedRenditionOf(key);
        if (known != nullptr) {
          attr = static_cast<std::uint8_t>((attr & known->keep) | known->set);
        } else if (length > 0 &&
                   platform::bytes8::FirstFlagged(ParamStops(w)) == static_cast<int>(length)) {
          attr = AnsiLearnRenditionOfShort(attr, {at + 2, length}, key);
        } else {
          stop = at;
          return false;
        }
        // Every byte of the sequence is a parameter character or its
        // final, none of them a control: the mask has nothing in it.
        glyphs = at + 3 + length;
        continue;
      }
      if (!EndsText(*at)) continue;  // a control the console shows as a glyph
      if (run > room || (*at != '\r' && *at != '\n')) {
        stop = at;
        return false;
      }
      room -= run;
      step(*at == '\r' ? ConsoleStep::kCarriageReturn : ConsoleStep::kLineFeed, run);
      glyphs = at + 1;
      if (*at == '\r') {
        carriageReturn = true;
        room = rowRoom;
      } else {
        // A LF at the bottom scrolls, which moves no cursor.
        y = std::min(y + 1, cursor.bottom);
      }
    }
    return true;
  };
  for (const char* window = p;;) {
    const auto size = std::min(static_cast<std::size_t>(end - window), kMaskBytes);
    const std::uint64_t controls = ControlBits(window, size, p);
    const bool goOn = end - (window + size) >= kColourSequenceSpan - 1
                          ? takeControls(window, controls, std::true_type{})
                          : takeControls(window, controls, std::false_type{});
    if (!goOn || window + size == end) break;
    // A colour sequence may reach into the next 64 bytes; none of its
    // bytes is a control, so the next mask has nothing of it.
    window += size;
  }
  // The run before the stop, as far as it fits.
  std::ptrdiff_t run = stop - glyphs;
  if (run > room) {
    run = room;
    stop = glyphs + room;
  }
  room -= run;
  if constexpr (kPicture) {
    step(ConsoleStep::kRun, run);
    if (count > 0) ConsoleWriteSteps(steps, count, end);
  } else {
    const std::ptrdiff_t moved = (carriageReturn ? rowRoom : startRoom) - room;
    ConsolePlaceCursor(static_cast<int>((carriageReturn ? cursor.left : cursor.x) + moved), y);
  }
  TextAttribute = attr;
  return stop;
}

}  // namespace

const char* AnsiDrawText(const char* p, const char* end) { return TakeText<true>(p, end); }

const char* AnsiTrackText(const char* p, const char* end) { return TakeText<false>(p, end); }
