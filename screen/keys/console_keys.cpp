// Reading the sysop's keys: KeyWaiting never waits, ReadKeyCode waits
// without spinning.
#include "screen/keys/console_keys.h"
#include "platform/wait.h"
#include "screen/keys/keyboard.h"

namespace {

// How long one wait for a key lasts before the sources are looked at again;
// typing, a lone ESC's deadline and signals end it sooner.
constexpr int kKeyWaitSliceMs = 1000;

}  // namespace

bool KeyWaiting() {
  if (!KeyboardHasKey()) KeyboardPoll();
  return KeyboardHasKey();
}

std::uint8_t ReadKeyCode() {
  while (!KeyWaiting()) {
    // Forget wakes meant for earlier waits, look once more, then wait.
    platform::ResetInputWake();
    if (KeyWaiting()) break;
    platform::WaitForInput(kKeyWaitSliceMs);
  }
  return KeyboardTakeKey();
}

bool ConsoleHasKeyboard() { return KeyboardCanDeliver(); }

void ConsoleInjectKeys(std::string_view keys) { KeyboardInject(keys); }
