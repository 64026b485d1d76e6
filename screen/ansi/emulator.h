#pragma once
// The local ANSI emulator: renders the byte stream the door sends to the
// caller on the local console, so the sysop sees what the caller sees.
// The recogniser's state lives in the emulator object; the console owns
// the one that door output goes through (ConsoleEmulator, console/model.h),
// and AnsiPutChar and AnsiWrite feed that one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/console/model.h"

// Where the recogniser stands between two bytes.
enum class EmulatorState : std::uint8_t {
  Normal = 0,      // plain text
  EscapeSeen = 1,  // ESC received
  InSequence = 2,  // ESC "[" received, parameters being collected
};

class AnsiEmulator {
 public:
  // One byte of the stream: shown, or taken into a sequence, or acted on.
  // Never fails.
  void PutChar(char ch);
  // The same as PutChar of each byte of `text` in order; runs of plain
  // text are drawn as runs, which is what makes a long output cheap.
  void Write(std::string_view text);
  // Back to Normal with no parameters, as every sequence ends.
  void ResetSequence();
  // Returns the first value of SequenceParams and takes it off, with the
  // ";" after it (ParamReader's rules, handlers.h); 0 once it is empty.
  int NextParam();
  // Back to the start state: Normal, no parameters, no position saved.
  void Reset();

  EmulatorState State() const { return state_; }
  // The digits and ";" received since ESC "[", at most kMaxSequenceParams
  // (handlers.h); the rest is dropped.
  const std::string& SequenceParams() const { return sequenceParams_; }
  // The cursor saved by "s", window-relative and 1-based; 0 and 0 until
  // the first save.
  int SavedColumn() const { return savedColumn_; }
  int SavedRow() const { return savedRow_; }

 private:
  void OnEscapeSeen(char ch);
  void OnInSequence(char ch);
  void RunSequence(char final, std::string_view params);
  std::size_t TakeWholeSequence(const char* p, const char* end);
  const char* ContinueSequence(const char* p, const char* end);
  void SaveCursor();
  void RestoreCursor();

  EmulatorState state_ = EmulatorState::Normal;
  std::string sequenceParams_;
  std::uint8_t savedColumn_ = 0;
  std::uint8_t savedRow_ = 0;
};

// A byte, and a text, of door output to the console's emulator.
void AnsiPutChar(char ch);
void AnsiWrite(std::string_view text);
