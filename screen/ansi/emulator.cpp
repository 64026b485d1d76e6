// The recogniser of the local ANSI emulator: a three-state machine fed one
// byte at a time (PutChar), or a text at a time (Write), which takes runs
// of plain text and whole sequences in one step and leaves everything else
// to PutChar.  It only collects parameter characters and picks the
// handler; what a sequence does lives in handlers.cpp and
// graphic_rendition.cpp.
#include "screen/ansi/emulator.h"

#include <algorithm>
#include <cstdint>

#include "screen/ansi/handlers.h"
#include "screen/ansi/scan.h"
#include "screen/ansi/text.h"
#include "screen/console/model.h"
#include "screen/console/window.h"

namespace {

using ansi_scan::IsParamChar;
using ansi_scan::ParamsScan;
using ansi_scan::ScanParams;

constexpr char kEsc = '\x1b';

}  // namespace

// The handler of a sequence's final character, with its parameter text.
// Any other final ends the sequence and is dropped, and whatever follows is
// shown as text.
void AnsiEmulator::RunSequence(char final, std::string_view params) {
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
    case 's': SaveCursor(); break;
    case 'u': RestoreCursor(); break;
    default: break;
  }
}

// SCOSC: save cursor.
void AnsiEmulator::SaveCursor() {
  savedColumn_ = static_cast<std::uint8_t>(CursorColumn());
  savedRow_ = static_cast<std::uint8_t>(CursorRow());
}

// SCORC: restore cursor; before any save the position is (0, 0), which
// MoveCursor ignores.
void AnsiEmulator::RestoreCursor() { MoveCursor(savedColumn_, savedRow_); }

void AnsiEmulator::OnEscapeSeen(char ch) {
  if (ch == '[') {
    state_ = EmulatorState::InSequence;
    sequenceParams_.clear();
    return;
  }
  // Not a sequence we know: ESC and this character are both lost.
  state_ = EmulatorState::Normal;
}

void AnsiEmulator::OnInSequence(char ch) {
  if (IsParamChar(ch)) {
    if (sequenceParams_.size() < kMaxSequenceParams) sequenceParams_ += ch;
    return;
  }
  RunSequence(ch, sequenceParams_);
  ResetSequence();
}

// A whole "ESC [ parameters final" from `p` (an ESC, in the Normal state):
// recognised in one step, its handler given the parameters in place, with
// the same effect as its bytes one by one (which would collect at most
// kMaxSequenceParams of them).  The bytes it took; 0 when the sequence does
// not end before `end`.
std::size_t AnsiEmulator::TakeWholeSequence(const char* p, const char* end) {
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
// one by one); anything else goes through PutChar.  Where it stopped.
const char* AnsiEmulator::ContinueSequence(const char* p, const char* end) {
  if (state_ != EmulatorState::InSequence || !IsParamChar(*p)) {
    PutChar(*p);
    return p + 1;
  }
  const char* run = p;
  while (run < end && IsParamChar(*run)) ++run;
  if (sequenceParams_.size() < kMaxSequenceParams) {
    sequenceParams_.append(p, std::min(static_cast<std::size_t>(run - p),
                                       kMaxSequenceParams - sequenceParams_.size()));
  }
  return run;
}

void AnsiEmulator::Write(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // Nobody sees the picture: only the cursor, the attribute and the state
  // are kept (text.h).
  const bool picture = ConsoleKeepsPicture();
  while (p < end) {
    if (state_ != EmulatorState::Normal) {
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
    PutChar(*p++);
  }
}

void AnsiEmulator::PutChar(char ch) {
  switch (state_) {
    case EmulatorState::Normal:
      switch (ch) {
        case kEsc: state_ = EmulatorState::EscapeSeen; return;
        case '\t': AnsiTab(); return;
        case '\f': AnsiFormFeed(); return;
        default: AnsiShowChar(ch); return;
      }
    case EmulatorState::EscapeSeen: OnEscapeSeen(ch); return;
    case EmulatorState::InSequence: OnInSequence(ch); return;
  }
}

void AnsiEmulator::ResetSequence() {
  state_ = EmulatorState::Normal;
  sequenceParams_.clear();
}

int AnsiEmulator::NextParam() {
  ParamReader values(sequenceParams_);
  const int value = values.Next();
  sequenceParams_.erase(0, sequenceParams_.size() - values.Rest().size());
  return value;
}

void AnsiEmulator::Reset() {
  ResetSequence();
  savedColumn_ = 0;
  savedRow_ = 0;
}

namespace {

// The console's emulator (console/model.h), here beside the code it runs
// so that a byte of door output costs one call.
AnsiEmulator g_consoleEmulator;

}  // namespace

AnsiEmulator& ConsoleEmulator() { return g_consoleEmulator; }

void AnsiPutChar(char ch) { g_consoleEmulator.PutChar(ch); }

void AnsiWrite(std::string_view text) { g_consoleEmulator.Write(text); }
