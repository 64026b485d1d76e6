// The emulator's path for runs of text, line ends and colour sequences.
// Colour art changes colour every few glyphs, so what costs is finding the
// next control and reading the sequence after it.  The controls of 64
// bytes are found together as one mask, and every control of the mask is
// then taken in turn, the glyphs before it only counted (and, with the
// picture, noted as a run to draw): finding the next control never waits
// for the sequence before it to be read, and the loop ends once per 64
// bytes rather than once per run.  A colour sequence is looked up by its
// bytes up to the first "m" (sgr_cache.h), so a colour text seen before
// costs one look at the table.  ControlMask finds the controls of a
// window, TextTaker acts on each.
#include "screen/ansi/text.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/cpu_bytes.h"
#include "screen/ansi/handlers.h"
#include "screen/ansi/scan.h"
#include "screen/ansi/sgr_cache.h"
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
  return bits | (platform::BytesBelowEach<0x20>(p + i, count - i) << i);
}

constexpr char kEsc = '\x1b';
// A colour sequence is looked at as one 8-byte load after its "ESC [": at
// most 7 parameter characters (kShortParams) and the final.
constexpr std::ptrdiff_t kColourSequenceSpan = 2 + 8;
// With the picture: the steps kept for the console before they are done
// (a line of art changes colour a dozen times).
constexpr std::size_t kMaxSteps = 64;

// The controls (the bytes below 0x20) of one window of the text, at most
// 64 bytes, found together as one mask: finding the next control is taking
// the mask's lowest bit, and never waits for the sequence before it to be
// read.
class ControlMask {
 public:
  // The window of `size` bytes at `window`; the bytes from `readable` on
  // may be read (ControlBits).
  ControlMask(const char* window, std::size_t size, const char* readable)
      : window_(window), bits_(ControlBits(window, size, readable)) {}

  // Whether a control of the window is left.
  bool Left() const { return bits_ != 0; }
  // The next control of the window (one is left), taken off the mask.
  [[gnu::always_inline]] const char* Next() {
    const char* const at = window_ + std::countr_zero(bits_);
    bits_ &= bits_ - 1;
    return at;
  }

 private:
  const char* const window_;
  std::uint64_t bits_;  // the controls not taken yet
};

// Acts on the controls ControlMask finds, from the cursor on: the glyphs
// before each are only counted, and with the picture (`kPicture`) noted as
// a run to draw, then done as one series of console steps whenever the
// steps fill up and at the end.
template <bool kPicture>
class TextTaker {
 public:
  // `steps`: room for kMaxSteps with the picture.
  TextTaker(const char* p, const char* end, ConsoleStep* steps)
      : cursor_(ConsoleCursorNow()),
        rowRoom_(cursor_.right > cursor_.left ? cursor_.right - cursor_.left : 0),
        startRoom_(cursor_.right > cursor_.x ? cursor_.right - cursor_.x : 0),
        room_(startRoom_),
        y_(cursor_.y),
        attr_(TextAttribute),
        glyphs_(p),
        end_(end),
        stop_(end),
        steps_(steps) {}

  // Takes the controls of a window one after another; false when the path
  // stops at one.  `kRoomy`: every ESC of the window has a colour
  // sequence's bytes after it to look at.
  template <bool kRoomy>
  [[gnu::always_inline]] bool TakeWindow(ControlMask& controls) {
    while (controls.Left()) {
      const char* const at = controls.Next();
      if (!Take<kRoomy>(at)) {
        stop_ = at;
        return false;
      }
    }
    return true;
  }

  // Ends the path where it stopped (the end, or the control it leaves):
  // the run before it as far as it fits, the steps done or the cursor
  // placed, the attribute stored.  Where the path stopped.
  [[gnu::always_inline]] const char* Finish() {
    const char* stop = stop_;
    std::ptrdiff_t run = stop - glyphs_;
    if (run > room_) {
      run = room_;
      stop = glyphs_ + room_;
    }
    room_ -= run;
    if constexpr (kPicture) {
      Step(ConsoleStep::kRun, run);
      if (count_ > 0) ConsoleWriteSteps(steps_, count_, end_);
    } else {
      const std::ptrdiff_t moved = (carriageReturn_ ? rowRoom_ : startRoom_) - room_;
      ConsolePlaceCursor(static_cast<int>((carriageReturn_ ? cursor_.left : cursor_.x) + moved),
                         y_);
    }
    TextAttribute = attr_;
    return stop;
  }

 private:
  // Takes the control at `at`: a colour sequence, a CR or a LF, or a
  // control the console shows as a glyph.  False when the path stops there
  // and leaves it (and what follows) to the recogniser.
  template <bool kRoomy>
  [[gnu::always_inline]] bool Take(const char* at) {
    const std::ptrdiff_t run = at - glyphs_;
    if (*at == kEsc) return TakeColour<kRoomy>(at, run);
    if (!ansi_scan::EndsText(*at)) return true;
    return TakeLineEnd(at, run);
  }

  // "ESC [ params m" with at most kShortParams parameter characters, after
  // `run` glyphs: the bytes up to the first "m" are looked up as a
  // remembered colour text's key, and only a text not remembered yet is
  // read.
  template <bool kRoomy>
  [[gnu::always_inline]] bool TakeColour(const char* at, std::ptrdiff_t run) {
    if (run > room_ || (!kRoomy && end_ - at < kColourSequenceSpan) || at[1] != '[') return false;
    room_ -= run;
    Step(ConsoleStep::kRun, run);
    glyphs_ = at;
    const std::uint64_t w = platform::bytes8::Load(at + 2);
    const std::uint64_t finals = platform::bytes8::Equal(w, 'm');
    if (finals == 0) return false;
    const int finalBit = std::countr_zero(finals);  // the top bit of the "m"
    const std::uint64_t key = w & (~std::uint64_t{0} >> (63 - finalBit));
    const auto length = static_cast<std::size_t>(finalBit / 8);
    const RenditionChange* const known = RememberedRendition(key);
    if (known != nullptr) {
      attr_ = known->Applied(attr_);
    } else if (length > 0 && platform::bytes8::FirstFlagged(ansi_scan::ParamStops(w)) ==
                                 static_cast<int>(length)) {
      attr_ = AnsiLearnRenditionOfShort(attr_, {at + 2, length}, key);
    } else {
      return false;
    }
    // Every byte of the sequence is a parameter character or its final,
    // none of them a control: the mask has nothing in it.
    glyphs_ = at + 3 + length;
    return true;
  }

  // A CR or a LF after `run` glyphs that fit; any other control that ends
  // text is left.
  [[gnu::always_inline]] bool TakeLineEnd(const char* at, std::ptrdiff_t run) {
    if (run > room_ || (*at != '\r' && *at != '\n')) return false;
    room_ -= run;
    Step(*at == '\r' ? ConsoleStep::kCarriageReturn : ConsoleStep::kLineFeed, run);
    glyphs_ = at + 1;
    if (*at == '\r') {
      carriageReturn_ = true;
      room_ = rowRoom_;
    } else {
      // A LF at the bottom scrolls, which moves no cursor.
      y_ = std::min(y_ + 1, cursor_.bottom);
    }
    return true;
  }

  // With the picture: the `run` glyphs from glyphs_ and then a step of
  // `kind` (none for kRun) noted, and the steps done when they are full.
  [[gnu::always_inline]] void Step(ConsoleStep::Kind kind, std::ptrdiff_t run) {
    if constexpr (kPicture) {
      if (run > 0)
        steps_[count_++] = {ConsoleStep::kRun, static_cast<std::uint8_t>(run), attr_, glyphs_};
      if (kind != ConsoleStep::kRun) steps_[count_++] = {kind, 0, attr_, nullptr};
      // Room for a run and a line end before the next look.
      if (count_ + 2 > kMaxSteps) {
        ConsoleWriteSteps(steps_, count_, end_);
        count_ = 0;
      }
    }
  }

  const ConsoleCursorSpan cursor_;
  // Glyphs that still fit left of the right column, from the cursor and
  // after a CR; the cursor's column follows from what is left of it.
  const std::ptrdiff_t rowRoom_;
  const std::ptrdiff_t startRoom_;
  std::ptrdiff_t room_;
  int y_;
  bool carriageReturn_ = false;
  std::uint8_t attr_;
  // The glyphs from here on are not counted yet.
  const char* glyphs_;
  const char* const end_;
  // Where the path stops: the end, or the control it leaves.
  const char* stop_;
  ConsoleStep* const steps_;
  std::size_t count_ = 0;
};

// The path of AnsiDrawText (`kPicture`) and AnsiTrackText: finding the
// next control, and acting on it, until one is left or the text ends.
template <bool kPicture>
const char* TakeText(const char* p, const char* end) {
  ConsoleStep steps[kPicture ? kMaxSteps : 1];
  TextTaker<kPicture> taker(p, end, steps);
  for (const char* window = p;;) {
    const auto size = std::min(static_cast<std::size_t>(end - window), kMaskBytes);
    ControlMask controls(window, size, p);
    // A window that ends a colour sequence's span before the text's end
    // has every ESC's sequence bytes there to look at.
    const bool goOn = end - (window + size) >= kColourSequenceSpan - 1
                          ? taker.template TakeWindow<true>(controls)
                          : taker.template TakeWindow<false>(controls);
    if (!goOn || window + size == end) break;
    // A colour sequence may reach into the next window; none of its bytes
    // is a control, so the next mask has nothing of it.
    window += size;
  }
  return taker.Finish();
}

}  // namespace

const char* AnsiDrawText(const char* p, const char* end) { return TakeText<true>(p, end); }

const char* AnsiTrackText(const char* p, const char* end) { return TakeText<false>(p, end); }
