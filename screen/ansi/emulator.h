#pragma once
// The local ANSI emulator: renders the byte stream the door sends to the
// caller on the local console, so the sysop sees what the caller sees.
#include <cstdint>
#include <string>
#include <string_view>

enum EmulatorStates : std::uint8_t { Normal = 0, EscapeSeen = 1, InSequence = 2 };

struct AnsiEmulatorState {
  std::uint8_t EmulatorState = Normal;
  std::string SequenceParams;  // at most 255 characters
  std::uint8_t SavedColumn = 0;
  std::uint8_t SavedRow = 0;
};
extern AnsiEmulatorState AnsiState;

void AnsiPutChar(char ch);
// The same as AnsiPutChar of each byte of `text` in order; runs of plain
// text are drawn as runs, which is what makes a long output cheap.
void AnsiWrite(std::string_view text);
void ResetSequence();
int NextParam();
// Back to the start state (tests).
void AnsiResetForTest();
