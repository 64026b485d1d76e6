// The recogniser of the local ANSI emulator: a three-state machine fed one
// byte at a time (AnsiPutChar), or a text at a time (AnsiWrite), which takes
// runs of plain text and whole sequences in one step and leaves everything
// else to AnsiPutChar.  It only collects parameter characters and picks the
// handler; what a sequence does lives in ansi_handlers.cpp and ansi_sgr.cpp.
#include "screen/ansi.h"

#include <algorithm>

#include "screen/ansi_handlers.h"
#include "screen/console_window.h"
#include "screen/console_write.h"

AnsiEmulatorState AnsiState;

namespace {

void OnEscapeSeen(char ch) {
  if (ch == '[') {
    AnsiState.EmulatorState = InSequence;
    AnsiState.SequenceParams.clear();
    return;
  }
  // Not a sequence we know: ESC and this character are both lost.
  AnsiState.EmulatorState = Normal;
}

bool IsParamChar(char ch) { return (ch >= '0' && ch <= '9') || ch == ';'; }

void OnInSequence(char ch) {
  if (IsParamChar(ch)) {
    if (AnsiState.SequenceParams.size() < kMaxSequenceParams) AnsiState.SequenceParams += ch;
    return;
  }
  switch (ch) {
    case 'H':
    case 'f': AnsiCursorPosition(); break;
    case 'A': AnsiCursorUp(); break;
    case 'B': AnsiCursorDown(); break;
    case 'C': AnsiCursorForward(); break;
    case 'D': AnsiCursorBack(); break;
    case 'J': AnsiEraseDisplay(); break;
    case 'K': AnsiEraseLine(); break;
    case 'm': AnsiGraphicRendition(); break;
    case 's': AnsiSaveCursor(); break;
    case 'u': AnsiRestoreCursor(); break;
    default:
      // Anything else ends the sequence; the character itself is dropped
      // and whatever follows is shown as text.
      break;
  }
  ResetSequence();
}

// A byte that both the recogniser (ESC, TAB, FF) and the console (CR, LF,
// BS, BEL) pass on as a glyph.
bool IsGlyph(char ch) {
  switch (ch) {
    case '\x1b':
    case '\t':
    case '\f':
    case '\r':
    case '\n':
    case '\b':
    case '\a': return false;
    default: return true;
  }
}

// How many glyphs from the cursor on land strictly left of the window's
// right edge on the cursor's row.  Those neither wrap nor scroll, and none of
// them is the bottom right corner (which is the right edge), so the console
// may draw them as one run exactly as it would draw them one by one.
std::size_t MidLineRoom() {
  const int left = WindowLeft() - 1;
  const int right = std::clamp(WindowLimit.column, left, kScreenColumns - 1);
  const int x = left + CursorColumn() - 1;
  return right > x ? static_cast<std::size_t>(right - x) : 0;
}

// A whole "ESC [ parameters final" at text[at] (an ESC, in the Normal
// state): recognised in one step, with the same effect as its bytes one by
// one.  The bytes it took; 0 when the sequence does not end within `text`.
std::size_t TakeWholeSequence(std::string_view text, std::size_t at) {
  if (at + 2 >= text.size() || text[at + 1] != '[') return 0;
  std::size_t end = at + 2;
  while (end < text.size() && IsParamChar(text[end])) ++end;
  if (end >= text.size()) return 0;
  AnsiState.SequenceParams.assign(text.data() + at + 2,
                                  std::min(end - (at + 2), kMaxSequenceParams));
  AnsiState.EmulatorState = InSequence;
  OnInSequence(text[end]);
  return end + 1 - at;
}

}  // namespace

void AnsiWrite(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (AnsiState.EmulatorState == InSequence && IsParamChar(text[i])) {
      // A run of parameter characters joins the text in one append, as
      // far as the cap allows; the rest of the run is dropped, as one by one.
      std::size_t run = 1;
      while (i + run < text.size() && IsParamChar(text[i + run])) ++run;
      std::string& params = AnsiState.SequenceParams;
      if (params.size() < kMaxSequenceParams) {
        params.append(text.data() + i, std::min(run, kMaxSequenceParams - params.size()));
      }
      i += run;
      continue;
    }
    if (AnsiState.EmulatorState == Normal && text[i] == '\x1b') {
      const std::size_t taken = TakeWholeSequence(text, i);
      if (taken > 0) {
        i += taken;
        continue;
      }
    }
    if (AnsiState.EmulatorState == Normal && IsGlyph(text[i])) {
      const std::size_t room = std::min(MidLineRoom(), text.size() - i);
      std::size_t run = 0;
      while (run < room && IsGlyph(text[i + run])) ++run;
      if (run > 0) {
        ConsoleWrite(text.substr(i, run));
        i += run;
        continue;
      }
    }
    // Sequences, controls and the glyph at the right edge: one at a time.
    AnsiPutChar(text[i++]);
  }
}

void AnsiPutChar(char ch) {
  switch (AnsiState.EmulatorState) {
    case Normal:
      switch (ch) {
        case '\x1b': AnsiState.EmulatorState = EscapeSeen; return;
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
  // The value of the characters before the first ";" (all of them when
  // there is none), 0 when there are none; the ";" goes with them.
  // A loop rather than find: the text is a few characters, shorter than
  // the call into the library costs.
  std::size_t end = 0;
  while (end < params.size() && params[end] != ';') ++end;
  const std::size_t taken = end < params.size() ? end + 1 : end;
  int value = 0;
  for (std::size_t i = 0; i < end; ++i) {
    const char c = params[i];
    if (c < '0' || c > '9') continue;  // only digits are ever collected
    value = value * 10 + (c - '0');
    if (value > kMaxParamValue) value = kMaxParamValue;
  }
  params.erase(0, taken);
  return value;
}

void AnsiResetForTest() {
  AnsiState.EmulatorState = Normal;
  AnsiState.SequenceParams.clear();
  AnsiState.SavedColumn = 0;
  AnsiState.SavedRow = 0;
}
