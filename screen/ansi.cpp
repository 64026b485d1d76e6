// The recogniser of the local ANSI emulator: a three-state machine fed one
// byte at a time.  It only collects parameter characters and picks the
// handler; what a sequence does lives in ansi_handlers.cpp and ansi_sgr.cpp.
#include "screen/ansi.h"

#include "screen/ansi_handlers.h"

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

void OnInSequence(char ch) {
  if ((ch >= '0' && ch <= '9') || ch == ';') {
    if (AnsiState.SequenceParams.size() < kMaxSequenceParams) AnsiState.SequenceParams += ch;
    return;
  }
  switch (ch) {
    case 'H':
    case 'f':
      AnsiCursorPosition();
      break;
    case 'A':
      AnsiCursorUp();
      break;
    case 'B':
      AnsiCursorDown();
      break;
    case 'C':
      AnsiCursorForward();
      break;
    case 'D':
      AnsiCursorBack();
      break;
    case 'J':
      AnsiEraseDisplay();
      break;
    case 'K':
      AnsiEraseLine();
      break;
    case 'm':
      AnsiGraphicRendition();
      break;
    case 's':
      AnsiSaveCursor();
      break;
    case 'u':
      AnsiRestoreCursor();
      break;
    default:
      // Anything else ends the sequence; the character itself is dropped
      // and whatever follows is shown as text.
      break;
  }
  ResetSequence();
}

}  // namespace

void AnsiPutChar(char ch) {
  switch (AnsiState.EmulatorState) {
    case Normal:
      switch (ch) {
        case '\x1b':
          AnsiState.EmulatorState = EscapeSeen;
          return;
        case '\t':
          AnsiTab();
          return;
        case '\f':
          AnsiFormFeed();
          return;
        default:
          AnsiShowChar(ch);
          return;
      }
    case EscapeSeen:
      OnEscapeSeen(ch);
      return;
    case InSequence:
      OnInSequence(ch);
      return;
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
  std::size_t end = params.find(';');
  std::size_t taken = end == std::string::npos ? params.size() : end + 1;
  if (end == std::string::npos) end = params.size();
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
