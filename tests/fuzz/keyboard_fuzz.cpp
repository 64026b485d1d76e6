// Fuzz target for the local keyboard decoder: bytes from the sysop's
// terminal arriving in bursts at chosen times.  Whatever comes in, every key
// that comes out is one a PC keyboard could give (a character code, or 0 and
// a scan code of a key the door knows), an open sequence never outlives its
// time limit, a burst decodes the same whole or byte by byte, and once the
// time limit has passed a plain key comes through alone.
//
// Input: bursts of [gap byte: milliseconds since the last burst]
// [length byte: 0 means "only let time pass", else 1-32 bytes follow].
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "screen/console/cp437.h"
#include "screen/keys/keyboard_decoder.h"

namespace {

// The scan codes the decoder may put after a 0: cursor and editing keys,
// F1-F10, and the Alt+letter keys.
bool KnownScan(std::uint8_t scan) {
  static constexpr std::uint8_t kEditing[] = {72, 80, 77, 75, 71, 79, 82, 83, 73, 81};
  static constexpr std::uint8_t kLetters[] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                              49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (scan >= 59 && scan <= 68) return true;  // F1-F10
  for (std::uint8_t s : kEditing)
    if (s == scan) return true;
  for (std::uint8_t s : kLetters)
    if (s == scan) return true;
  return false;
}

// A character code a PC keyboard gives: never 0 (the extended-key prefix),
// never DEL (Backspace is 8), never 0xE0 (the other prefix), and a byte
// above 0x7F only when it stands for a character the code page shows.
bool PlainKey(std::uint8_t b) {
  if (b == 0 || b == 0x7F || b == 0xE0) return false;
  if (b < 0x80) return true;
  return UnicodeToCp437(Cp437ToUnicode(b)) == b;
}

// The keys one call appended: an extended key is never cut in two.
void CheckKeys(std::string_view keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(keys[i]);
    if (b == 0) {
      Check(i + 1 < keys.size());
      Check(KnownScan(static_cast<std::uint8_t>(keys[++i])));
    } else {
      Check(PlainKey(b));
    }
  }
}

// An open sequence ends at most kLoneEscapeMs after the burst that left it.
void CheckDeadline(const KeyDecoder& decoder, std::int64_t nowMs) {
  const std::int64_t deadline = decoder.Deadline();
  Check(deadline == -1 || (deadline > nowMs && deadline <= nowMs + KeyDecoder::kLoneEscapeMs));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KeyDecoder whole;
  KeyDecoder bytewise;
  std::string keys;
  std::string keysBytewise;
  std::int64_t now = 1000;
  std::size_t at = 0;
  while (at + 2 <= size) {
    now += data[at];
    const std::size_t length = data[at + 1] % 33;
    at += 2;
    const std::size_t before = keys.size();
    if (length == 0) {
      whole.Expire(now, keys);
      bytewise.Expire(now, keysBytewise);
      Check(keys.size() - before <= 2);  // Escape, or Alt-O's two bytes
    } else {
      const std::size_t n = length < size - at ? length : size - at;
      const std::string_view burst(reinterpret_cast<const char*>(data + at), n);
      at += n;
      whole.Feed(burst, now, keys);
      bytewise.Expire(now, keysBytewise);  // as Feed does first, even for no bytes
      for (char c : burst) bytewise.Feed(std::string_view(&c, 1), now, keysBytewise);
      // At most two key bytes per byte in, plus what the expiry settled.
      Check(keys.size() - before <= 2 * n + 2);
    }
    CheckKeys(std::string_view(keys).substr(before));
    CheckDeadline(whole, now);
    Check(keys == keysBytewise);
    Check(whole.Deadline() == bytewise.Deadline());
  }

  // Once the longest wait is over nothing is left open, and the next key
  // comes through alone.
  now += KeyDecoder::kLoneEscapeMs;
  whole.Expire(now, keys);
  CheckKeys(keys);
  Check(whole.Deadline() == -1);
  std::string sentinel;
  whole.Feed("Z", now + 1, sentinel);
  Check(sentinel == "Z");
  return 0;
}
