// Fuzz target for the sysop's keys in the local line editor (the local
// login's name) and in chat.  The editor's line must be what an independent
// reading of the keys gives (Enter ends it, Backspace takes one character
// back, ESC all of them, an extended key is ignored whole, characters below
// a space are dropped, at most 126 kept), and a chat must echo every key
// the sysop types to the caller, in order, as the chat rules say (none that
// reads as 0: no NUL reaches the caller), end at alt-C, and send no more
// than a few bytes a key (with the colour changes a typed ESC sequence
// brings).
//
// Input: byte 0 picks the editor (even) or chat (odd); the rest are PC keys
// as the keyboard queues them (0 or 224 and a scan code for an extended
// key).  In chat, alt-H and alt-K (which end the door) become cursor up,
// and an alt-C is typed after the input to end the chat.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/io/chat.h"
#include "door/io/sysop_keys.h"
#include "door/records.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_door.h"
#include "platform/clock.h"
#include "screen/keys/console_keys.h"
#include "screen/keys/keyboard.h"
#include "screen/keys/scan_codes.h"

namespace {

constexpr std::uint8_t kUp = 72;

bool Prefix(std::uint8_t b) { return b == 0 || b == 224; }

// The editor's line for `keys`, read from the rules.
std::string EditedLine(const std::string& keys) {
  std::string line;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto k = static_cast<std::uint8_t>(keys[i]);
    if (k == 13) return line;
    // 224 is a prefix only with a scan code after it; alone it is a key.
    if (k == 0 || (k == 224 && i + 1 < keys.size())) {
      ++i;  // the scan code goes with it
    } else if (k == 8) {
      if (!line.empty()) line.pop_back();
    } else if (k == 27) {
      line.clear();
    } else if (k >= 32 && line.size() < 126) {
      line.push_back(static_cast<char>(k));
    }
  }
  return line;  // no more keys: the line ends as if Enter had been pressed
}

// What the caller sees of one chat key the sysop typed: nothing for 0, the
// key the door reads for a cursor key, a handled sysop key or DEL.
std::string Echo(std::uint8_t key) {
  if (key == 127 || key == 0) return "";
  std::string out(1, static_cast<char>(key));
  if (key == 13) out += "\n";
  if (key == 8) out += " \b";
  return out;
}

void EditorCase(const std::string& keys) {
  KeyboardReset();
  ConsoleInjectKeys(keys);
  const std::string line = ConsoleReadLine();
  Check(line == EditedLine(keys));
  Check(line.size() <= 126);
  for (char c : line) Check(static_cast<std::uint8_t>(c) >= 32);
}

void ChatCase(std::string keys) {
  // Keys that would end the door, and a prefix without its scan code, go.
  std::string transcript;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto k = static_cast<std::uint8_t>(keys[i]);
    if (!Prefix(k)) {
      transcript += Echo(k);
      continue;
    }
    if (i + 1 == keys.size()) {
      keys.pop_back();
      break;
    }
    auto scan = static_cast<std::uint8_t>(keys[++i]);
    if (scan == scancode::Letter('H') || scan == scancode::Letter('K') ||
        scan == scancode::Letter('C')) {
      scan = kUp;
      keys[i] = static_cast<char>(kUp);
    }
    const bool cursor = scan == 72 || scan == 80 || scan == 75 || scan == 77 || scan == 71 ||
                        scan == 79 || scan == 83;
    transcript += Echo(cursor || scan == scancode::Letter('Z') ? 0 : scan);
  }
  transcript += Echo(0);  // the alt-C that ends it
  KeyboardReset();
  ConsoleInjectKeys(keys + std::string(1, '\0') + static_cast<char>(scancode::Letter('C')));
  g_line.ClearSent();
  ChatMode();
  Check(!DoorSession.InChat);
  const std::string& sent = g_line.Sent();
  // In order, with the colour changes the door makes between them (a typed
  // ESC sequence moves the colour, and the sysop's colour comes back).
  std::size_t matched = 0;
  for (char c : sent) {
    if (matched < transcript.size() && c == transcript[matched]) ++matched;
  }
  Check(matched == transcript.size());
  Check(sent.find('\0') == std::string::npos);
  Check(sent.size() <= 8 * keys.size() + 1024);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartDoorOnRecordingLine();
  platform::SetTestClock({12, 0, 0, 0});  // no limit falls due meanwhile
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 2048) return 0;
  FreshSession();
  const std::string keys(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    EditorCase(keys);
  } else {
    ChatCase(keys);
  }
  return 0;
}
