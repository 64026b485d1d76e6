#include "screen/keys/console_key_map.h"

#include <cstdint>

#include "screen/console/cp437.h"

namespace {

constexpr char32_t kDel = 0x7F;
constexpr char kBackspace = 8;
constexpr std::uint8_t kFirstFunctionKey = 59;  // F1
constexpr std::uint8_t kLastFunctionKey = 68;   // F10
constexpr std::uint8_t kHome = 71;
constexpr std::uint8_t kDelete = 83;
// Between Home and Del only these are keys of their own; 74 and 78 are
// the keypad's minus and plus, 76 its middle.
bool IsCursorOrEditingKey(std::uint8_t scan) {
  return scan >= kHome && scan <= kDelete && scan != 74 && scan != 76 && scan != 78;
}

void Extended(std::uint8_t scan, std::string& keys) {
  keys.push_back('\0');
  keys.push_back(static_cast<char>(scan));
}

}  // namespace

void AppendPcKeys(const platform::ConsoleKey& key, std::string& keys) {
  if (key.alt && key.scanCode != 0) {
    Extended(key.scanCode, keys);
    return;
  }
  if (key.character == 0) {
    const std::uint8_t scan = key.scanCode;
    if ((scan >= kFirstFunctionKey && scan <= kLastFunctionKey) || IsCursorOrEditingKey(scan)) {
      Extended(scan, keys);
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
