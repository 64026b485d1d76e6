#include "screen/keys/console_key_map.h"

#include <cstdint>

#include "screen/console/cp437.h"
#include "screen/keys/scan_codes.h"

namespace {

constexpr char32_t kDel = 0x7F;
constexpr char kBackspace = 8;
// Between Home and Del all but the keypad's minus, middle and plus are
// keys of their own.
bool IsCursorOrEditingKey(std::uint8_t scan) {
  return scan >= scancode::Home && scan <= scancode::Delete && scan != scancode::KeypadMinus &&
         scan != scancode::KeypadCentre && scan != scancode::KeypadPlus;
}

}  // namespace

void AppendPcKeys(const platform::ConsoleKey& key, std::string& keys) {
  if (key.alt && key.scanCode != 0) {
    scancode::AppendExtended(keys, key.scanCode);
    return;
  }
  if (key.character == 0) {
    const std::uint8_t scan = key.scanCode;
    if ((scan >= scancode::F1 && scan <= scancode::F10) || IsCursorOrEditingKey(scan)) {
      scancode::AppendExtended(keys, scan);
    }
    return;
  }
  if (key.character == kDel || key.character == static_cast<char32_t>(kBackspace)) {
    keys.push_back(kBackspace);
    return;
  }
  if (key.character < 0x20) {
    keys.push_back(static_cast<char>(key.character));
    return;
  }
  const int byte = UnicodeToCp437(key.character);
  if (byte > 0) keys.push_back(static_cast<char>(byte));
}
