// The recogniser of the local ANSI emulator: a three-state machine fed one
// byte at a time (AnsiPutChar), or a text at a time (AnsiWrite), which takes
// runs of plain text and whole sequences in one step and leaves everything
// else to AnsiPutChar.  It only collects parameter characters and picks the
// handler; what a sequence does lives in handlers.cpp and graphic_rendition.cpp.
#include "screen/ansi/emulator.h"

#include <algorithm>
#include <cstdint>

#include "screen/ansi/handlers.h"
#include "screen/ansi/scan.h"
#include "screen/ansi/text.h"
#include "screen/console/model.h"

AnsiEmulatorState AnsiState;

namespace {

using ansi_scan::IsParamChar;
using ansi_scan::ParamsScan;
using ansi_scan::ScanParams;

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

}  // namespace

void AnsiWrite(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // Nobody sees the picture: only the cursor, the attribute and the state
  // are kept (text.h).
  const bool picture = ConsoleKeepsPicture();
  while (p < end) {
    if (AnsiState.EmulatorState != Normal) {
      p = ContinueSequence(p, end);
      continue;
    }
    p = picture ? AnsiDrawText(p, end) : AnsiTrackText(p, end);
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
