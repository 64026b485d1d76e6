// The recogniser of the local ANSI emulator: a three-state machine fed one
// byte at a time (AnsiPutChar), or a text at a time (AnsiWrite), which takes
// runs of plain text and whole sequences in one step and leaves everything
// else to AnsiPutChar.  It only collects parameter characters and picks the
// handler; what a sequence does lives in ansi_handlers.cpp and ansi_sgr.cpp.
#include "screen/ansi.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "screen/ansi_handlers.h"
#include "screen/console_model.h"
#include "screen/console_window.h"
#include "screen/console_write.h"

AnsiEmulatorState AnsiState;

namespace {

constexpr char kEsc = '\x1b';

bool IsParamChar(char ch) { return (ch >= '0' && ch <= '9') || ch == ';'; }

// The bytes that end a run of plain text in the Normal state: those the
// recogniser acts on (ESC, TAB, FF) and those the console does (CR, LF, BS,
// BEL).  Every other byte, the other controls included, is a glyph.
constexpr std::array<bool, 256> kEndsText = [] {
  std::array<bool, 256> ends{};
  for (const char c : {'\x1b', '\t', '\f', '\r', '\n', '\b', '\a'})
    ends[static_cast<unsigned char>(c)] = true;
  return ends;
}();

bool EndsText(char ch) { return kEndsText[static_cast<unsigned char>(ch)]; }

// Byte-wise tests on eight bytes at once, each exact for every byte (no sum
// carries into the next byte): the top bit of a byte of the result is set
// when the test holds for that byte.
namespace bytes8 {
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHigh = kOnes * 0x80;
constexpr std::uint64_t kLow = kOnes * 0x7F;
// Byte >= k, for k from 1 to 0x80.
constexpr std::uint64_t AtLeast(std::uint64_t w, std::uint8_t k) {
  return (((w & kLow) + kOnes * (0x80u - k)) | w) & kHigh;
}
// Byte == k.
constexpr std::uint64_t Equal(std::uint64_t w, std::uint8_t k) {
  const std::uint64_t x = w ^ (kOnes * k);
  return ~(((x & kLow) + kLow) | x) & kHigh;
}
// The offset of the first byte flagged in `flags` (little-endian load).
constexpr int FirstFlagged(std::uint64_t flags) { return std::countr_zero(flags) / 8; }
}  // namespace bytes8

// The first byte from `p` on that ends a run of plain text, or `end`;
// eight bytes at a time, with a cheaper look first for any control at all,
// which plain text mostly has none of.
[[gnu::always_inline]] inline const char* TextEnd(const char* p, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    using namespace bytes8;
    while (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, sizeof w);
      // The lowest byte flagged is exactly the first byte below 0x20 (a
      // byte above it may be flagged by a borrow, none below).
      const std::uint64_t controls = (w - kOnes * 0x20) & ~w & kHigh;
      if (controls == 0) {
        p += 8;
        continue;
      }
      const char* const control = p + FirstFlagged(controls);
      if (EndsText(*control)) return control;
      p = control + 1;  // a control the console shows as a glyph
    }
  }
  for (; p < end; ++p)
    if (EndsText(*p)) return p;
  return end;
}

// The handler of a sequence's final character, with its parameter text.
// Any other final ends the sequence and is dropped, and whatever follows is
// shown as text.
void RunSequence(char final, std::string_view params) {
  switch (final) {
    case 'H':
    case 'f': AnsiCursorPosition(params); break;
    case 'A': AnsiCursorUp(params); break;
    case 'B': AnsiCursorDown(params); break;
    case 'C': AnsiCursorForward(params); break;
    case 'D': AnsiCursorBack(params); break;
    case 'J': AnsiEraseDisplay(); break;
    case 'K': AnsiEraseLine(); break;
    case 'm': AnsiGraphicRendition(params); break;
    case 's': AnsiSaveCursor(); break;
    case 'u': AnsiRestoreCursor(); break;
    default: break;
  }
}

void OnEscapeSeen(char ch) {
  if (ch == '[') {
    AnsiState.EmulatorState = InSequence;
    AnsiState.SequenceParams.clear();
    return;
  }
  // Not a sequence we know: ESC and this character are both lost.
  AnsiState.EmulatorState = Normal;
}

void OnInSequence(char ch) {
  if (IsParamChar(ch)) {
    if (AnsiState.SequenceParams.size() < kMaxSequenceParams) AnsiState.SequenceParams += ch;
    return;
  }
  RunSequence(ch, AnsiState.SequenceParams);
  ResetSequence();
}

// Where the parameters from `p` end: the first byte that is no parameter
// character, or `end`; and, when there are at most kShortParams of them,
// their bytes as one number (see kShortParams), else 0.  Parameters are
// short, so the first eight bytes are looked at together: each byte x 0x30
// maps "0"-"9" to 0-9 and ";" to 11, and every byte that is no parameter
// character to 10 (":") or to 12 and more.
struct ParamsScan {
  const char* end;
  std::uint64_t packed;
};
[[gnu::always_inline]] inline ParamsScan ScanParams(const char* p, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    using namespace bytes8;
    if (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, sizeof w);
      const std::uint64_t m = w ^ (kOnes * 0x30);
      const std::uint64_t stops = AtLeast(m, 12) | Equal(m, 10);
      if (stops != 0) {
        const int length = FirstFlagged(stops);
        const std::uint64_t packed = w & ((std::uint64_t{1} << (8 * length)) - 1);
        return {p + length, packed};
      }
      p += 8;
    }
  }
  while (p < end && IsParamChar(*p)) ++p;
  return {p, 0};
}

// A whole "ESC [ parameters final" from `p` (an ESC, in the Normal state):
// recognised in one step, its handler given the parameters in place, with
// the same effect as its bytes one by one (which would collect at most
// kMaxSequenceParams of them).  The bytes it took; 0 when the sequence does
// not end before `end`.
std::size_t TakeWholeSequence(const char* p, const char* end) {
  if (end - p < 3 || p[1] != '[') return 0;
  const char* const params = p + 2;
  const ParamsScan scan = ScanParams(params, end);
  if (scan.end == end) return 0;
  const auto length = static_cast<std::size_t>(scan.end - params);
  RunSequence(*scan.end, {params, std::min(length, kMaxSequenceParams)});
  return static_cast<std::size_t>(scan.end + 1 - p);
}

// A sequence left open: its parameter characters join SequenceParams a run
// at a time, as far as the cap allows (the rest of the run is dropped, as
// one by one); anything else goes through AnsiPutChar.  Where it stopped.
const char* ContinueSequence(const char* p, const char* end) {
  if (AnsiState.EmulatorState != InSequence || !IsParamChar(*p)) {
    AnsiPutChar(*p);
    return p + 1;
  }
  const char* run = p;
  while (run < end && IsParamChar(*run)) ++run;
  std::string& params = AnsiState.SequenceParams;
  if (params.size() < kMaxSequenceParams) {
    params.append(p,
                  std::min(static_cast<std::size_t>(run - p), kMaxSequenceParams - params.size()));
  }
  return run;
}

// Most of what a door shows: lines of plain text, alone or between short
// colour sequences, that stay left of the window's right edge.  From `p`
// on, as long as the text goes on like that, the runs of text are gathered
// with the attribute each is drawn in, together with the CRs and LFs, the
// colour sequences are applied to a copy of the attribute, and then the
// console does all of it in one step: the same cells, cursor and attribute
// as byte by byte.  Returns where it stopped: the end, or a byte it leaves
// to the caller (another control or sequence, the glyph at the right edge).
const char* TakeColouredText(const char* p, const char* end) {
  // A line of art changes colour a dozen times or so; a longer series is
  // done in several steps.
  constexpr std::size_t kMaxSteps = 64;
  ConsoleStep steps[kMaxSteps];
  std::size_t count = 0;
  const ConsoleLineRoom rooms = ConsoleRoom();
  std::size_t room = rooms.fromCursor;
  std::uint8_t attr = TextAttribute;
  const bool picture = ConsoleKeepsPicture();
  while (count < kMaxSteps) {
    const char* const textEnd = TextEnd(p, end);
    if (textEnd > p) {
      const std::size_t n = std::min(room, static_cast<std::size_t>(textEnd - p));
      if (n == 0) break;  // the glyph at the edge
      if (!picture && count > 0 && steps[count - 1].kind == ConsoleStep::kRun) {
        // Without the picture the runs of a row are only their length.
        steps[count - 1].count = static_cast<std::uint8_t>(steps[count - 1].count + n);
      } else {
        steps[count++] = {ConsoleStep::kRun, static_cast<std::uint8_t>(n), attr, p};
      }
      room -= n;
      p += n;
      if (p < textEnd || count == kMaxSteps) break;
    }
    if (p == end) break;
    if (*p == '\r' || *p == '\n') {
      if (*p == '\r') {
        steps[count++] = {ConsoleStep::kCarriageReturn, 0, attr, nullptr};
        room = rooms.fromLeft;
      } else {
        steps[count++] = {ConsoleStep::kLineFeed, 0, attr, nullptr};
      }
      ++p;
      continue;
    }
    // A short colour sequence that ends within the text, or nothing more.
    if (end - p < 3 || p[0] != kEsc || p[1] != '[') break;
    const ParamsScan scan = ScanParams(p + 2, end);
    if (scan.end == end || *scan.end != 'm' || scan.packed == 0) break;
    attr = AnsiRenditionOfShort(attr, {p + 2, static_cast<std::size_t>(scan.end - (p + 2))},
                                scan.packed);
    p = scan.end + 1;
  }
  ConsoleWriteSteps(steps, count, end);
  TextAttribute = attr;
  return p;
}

}  // namespace

void AnsiWrite(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    if (AnsiState.EmulatorState != Normal) {
      p = ContinueSequence(p, end);
      continue;
    }
    p = TakeColouredText(p, end);
    if (p == end) break;
    if (*p == kEsc) {
      const std::size_t taken = TakeWholeSequence(p, end);
      if (taken > 0) {
        p += taken;
        continue;
      }
    }
    // A control, the glyph at the right edge (which wraps or takes the
    // bottom right corner), or an ESC whose sequence goes on in the next
    // text.
    AnsiPutChar(*p++);
  }
}

void AnsiPutChar(char ch) {
  switch (AnsiState.EmulatorState) {
    case Normal:
      switch (ch) {
        case kEsc: AnsiState.EmulatorState = EscapeSeen; return;
        case '\t': AnsiTab(); return;
        case '\f': AnsiFormFeed(); return;
        default: AnsiShowChar(ch); return;
      }
    case EscapeSeen: OnEscapeSeen(ch); return;
    case InSequence: OnInSequence(ch); return;
    default:
      // The state is only ever one of the three; should it be anything else,
      // start over rather than stay stuck.
      ResetSequence();
      AnsiShowChar(ch);
      return;
  }
}

void ResetSequence() {
  AnsiState.EmulatorState = Normal;
  AnsiState.SequenceParams.clear();
}

int NextParam() {
  std::string& params = AnsiState.SequenceParams;
  ParamReader values(params);
  const int value = values.Next();
  params.erase(0, params.size() - values.Rest().size());
  return value;
}

void AnsiResetForTest() {
  AnsiState.EmulatorState = Normal;
  AnsiState.SequenceParams.clear();
  AnsiState.SavedColumn = 0;
  AnsiState.SavedRow = 0;
}
