// The queue of PC keys: filled from the terminal through the key decoder and
// from injected keys, emptied by KeyWaiting and ReadKeyCode.
#include "screen/keys/keyboard.h"

#include <deque>
#include <string>
#include <vector>

#include "platform/cell_console.h"
#include "platform/clock.h"
#include "platform/terminal.h"
#include "platform/wait.h"
#include "screen/keys/console_key_map.h"
#include "screen/keys/keyboard_decoder.h"
#include "screen/keys/scan_codes.h"

namespace {

// Keys held before new ones are dropped.  A PC holds 15; a few hundred
// absorb a pasted line without letting a flood grow memory.
constexpr std::size_t kQueueCapacity = 256;
// Injected keys a test may have outstanding.
constexpr std::size_t kInjectCapacity = 1 << 16;
// Bytes read from the terminal per read, and reads per poll: a flood of
// input is taken in bounded slices, the rest waits for the next poll.
constexpr std::size_t kReadChunk = 256;
constexpr int kMaxReadsPerPoll = 16;

std::deque<std::uint8_t> g_queue;
std::string g_injected;
std::size_t g_injectedPos = 0;
KeyDecoder g_decoder;
platform::WaitHandle g_input;
// The keys come from a cell console, as PC keys, not from a terminal.
bool g_consoleKeys = false;

// Queue the decoded keys, each whole or not at all.
void QueueKeys(const std::string& keys) {
  for (std::size_t i = 0; i < keys.size();) {
    std::size_t size =
        keys[i] == static_cast<char>(scancode::kExtendedPrefix) && i + 1 < keys.size() ? 2 : 1;
    if (g_queue.size() + size <= kQueueCapacity) {
      for (std::size_t j = 0; j < size; ++j)
        g_queue.push_back(static_cast<std::uint8_t>(keys[i + j]));
    }
    i += size;
  }
}

// The wait must end when an open sequence is due to be settled, and must
// never be left with a deadline that has passed (it would not wait at all).
void UpdateDeadline() { platform::SetKeyboardDeadline(g_decoder.Deadline()); }

void ReadConsoleKeys() {
  std::vector<platform::ConsoleKey> pressed;
  if (!platform::CellConsoleReadKeys(pressed)) {
    KeyboardStop();
    return;
  }
  std::string keys;
  for (const platform::ConsoleKey& key : pressed) AppendPcKeys(key, keys);
  QueueKeys(keys);
}

void ReadTerminal() {
  if (!g_input.Valid()) return;
  if (g_consoleKeys) {
    ReadConsoleKeys();
    return;
  }
  char buf[kReadChunk];
  for (int i = 0; i < kMaxReadsPerPoll; ++i) {
    long n = platform::TerminalReadAvailable(buf, sizeof buf);
    if (n < 0) {
      KeyboardStop();
      return;
    }
    if (n == 0) break;
    KeyboardReceive(std::string_view(buf, static_cast<std::size_t>(n)), platform::MonotonicMs());
    if (static_cast<std::size_t>(n) < sizeof buf) break;
  }
}

void ExpireSequence() {
  if (g_decoder.Deadline() < 0) return;
  std::string keys;
  g_decoder.Expire(platform::MonotonicMs(), keys);
  QueueKeys(keys);
  UpdateDeadline();
}

void ReleaseInjectedKey() {
  if (!g_queue.empty() || g_injectedPos >= g_injected.size()) return;
  std::uint8_t b = static_cast<std::uint8_t>(g_injected[g_injectedPos++]);
  g_queue.push_back(b);
  if (b == scancode::kExtendedPrefix && g_injectedPos < g_injected.size()) {
    g_queue.push_back(static_cast<std::uint8_t>(g_injected[g_injectedPos++]));
  }
  if (g_injectedPos == g_injected.size()) {
    g_injected.clear();
    g_injectedPos = 0;
  }
}

}  // namespace

void KeyboardStart(platform::WaitHandle input) {
  g_input = input;
  g_consoleKeys = false;
  platform::SetKeyboardWaitable(input);
  UpdateDeadline();
}

void KeyboardStartConsole(platform::WaitHandle input) {
  KeyboardStart(input);
  g_consoleKeys = true;
}

void KeyboardStop() {
  if (!g_input.Valid()) return;
  g_input = platform::WaitHandle();
  platform::SetKeyboardWaitable(platform::WaitHandle());
}

void KeyboardReceive(std::string_view bytes, std::int64_t nowMs) {
  std::string keys;
  g_decoder.Feed(bytes, nowMs, keys);
  QueueKeys(keys);
  UpdateDeadline();
}

void KeyboardPoll() {
  ReadTerminal();
  ExpireSequence();
  ReleaseInjectedKey();
}

bool KeyboardHasKey() { return !g_queue.empty(); }

std::uint8_t KeyboardTakeKey() {
  if (g_queue.empty()) return 0;
  std::uint8_t b = g_queue.front();
  g_queue.pop_front();
  return b;
}

bool KeyboardCanDeliver() {
  return g_input.Valid() || !g_queue.empty() || g_injectedPos < g_injected.size() ||
         g_decoder.Deadline() >= 0;
}

void KeyboardDropTypeAhead() {
  ReadTerminal();
  g_queue.clear();
}

void KeyboardInject(std::string_view keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (g_injected.size() - g_injectedPos >= kInjectCapacity) break;
    std::uint8_t b = static_cast<std::uint8_t>(keys[i]);
    // A 224 prefix is read as 0, as on the PC; the byte after it is its scan code.
    bool prefix = (b == scancode::kExtendedPrefix || b == scancode::kAltExtendedPrefix) &&
                  i + 1 < keys.size();
    if (prefix) {
      g_injected.push_back(static_cast<char>(scancode::kExtendedPrefix));
      g_injected.push_back(keys[++i]);
    } else {
      g_injected.push_back(static_cast<char>(b));
    }
  }
}

void KeyboardReset() {
  g_queue.clear();
  g_injected.clear();
  g_injectedPos = 0;
  g_decoder.Reset();
  UpdateDeadline();
}
