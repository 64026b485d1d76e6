// The recogniser of the local ANSI emulator: a three-state machine fed one
// byte at a time (AnsiPutChar), or a text at a time (AnsiWrite), which takes
// runs of plain text and whole sequences in one step and leaves everything
// else to AnsiPutChar.  It only collects parameter characters and picks the
// handler; what a sequence does lives in ansi_handlers.cpp and ansi_sgr.cpp.
#include "screen/ansi.h"

#include <algorithm>
#include <cstdint>

#include "screen/ansi_handlers.h"
#include "screen/ansi_scan.h"
#include "screen/ansi_tracker.h"
#include "screen/console_model.h"
#include "screen/console_window.h"
#include "screen/console_write.h"

AnsiEmulatorState AnsiState;

namespace {

using ansi_scan::IsParamChar;
using ansi_scan::ParamsScan;
using ansi_scan::ScanParams;
using ansi_scan::TextEnd;

constexpr char kEsc = '\x1b';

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
  while (count < kMaxSteps) {
    const char* const textEnd = TextEnd(p, end);
    if (textEnd > p) {
      const std::size_t n = std::min(room, static_cast<std::size_t>(textEnd - p));
      if (n == 0) break;  // the glyph at the edge
      steps[count++] = {ConsoleStep::kRun, static_cast<std::uint8_t>(n), attr, p};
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
  // Nobody sees the picture: only the cursor, the attribute and the state
  // are kept (ansi_tracker.h).
  const bool picture = ConsoleKeepsPicture();
  while (p < end) {
    if (AnsiState.EmulatorState != Normal) {
      p = ContinueSequence(p, end);
      continue;
    }
    p = picture ? TakeColouredText(p, end) : AnsiTrackText(p, end);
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
