// The console's line editor, used for the local login's name.
#include <string>

#include "platform/wait.h"
#include "screen/console/write.h"
#include "screen/keys/console_keys.h"
#include "screen/keys/keyboard.h"

namespace {

// The longest line kept; further characters are neither kept nor echoed.
constexpr std::size_t kMaxLineLength = 126;
constexpr int kKeyWaitSliceMs = 1000;

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kFirstKept = 32;

// Wait for a key; false when none can ever come (no terminal is read and
// nothing is queued or injected).
bool WaitForKey() {
  while (!KeyWaiting()) {
    if (!KeyboardCanDeliver()) return false;
    platform::ResetInputWake();
    if (KeyWaiting()) break;
    platform::WaitForInput(kKeyWaitSliceMs);
  }
  return true;
}

void EraseOne(std::string& line) {
  line.pop_back();
  ConsoleWrite("\b \b");
}

}  // namespace

std::string ConsoleReadLine() {
  std::string line;
  // Keys typed before the prompt are dropped.  Only then: a terminal hands
  // over what was typed in bursts (a paste, a fast typist, a slow link),
  // and dropping before every key would lose all but the first of each.
  KeyboardDropTypeAhead();
  for (;;) {
    // With no keyboard at all the line ends as if Enter had been pressed.
    std::uint8_t key = WaitForKey() ? ReadKeyCode() : kEnter;
    if (key == kEnter) {
      ConsoleWrite("\r\n");
      return line;
    }
    if (key == 0) {
      // An extended key is ignored whole: its scan code goes with it.
      if (WaitForKey()) ReadKeyCode();
    } else if (key == kBackspace) {
      if (!line.empty()) EraseOne(line);
    } else if (key == kEscape) {
      while (!line.empty()) EraseOne(line);
    } else if (key >= kFirstKept && line.size() < kMaxLineLength) {
      line.push_back(static_cast<char>(key));
      ConsoleWriteChar(static_cast<char>(key));
    }
  }
}
