#pragma once
// The PC keyboard's scan codes, the second byte of an extended key (a 0,
// then the code): what the sysop's keyboard gives for the cursor, editing,
// function and Alt keys, and what the door reads after the 0.
#include <cstdint>
#include <string>

namespace scancode {

// The byte before an extended key's scan code, and the one some keyboards
// send in its place for the grey cursor keys (read as 0).
constexpr std::uint8_t kExtendedPrefix = 0;
constexpr std::uint8_t kAltExtendedPrefix = 224;

constexpr std::uint8_t F1 = 59;  // F1-F10 are 59-68
constexpr std::uint8_t F10 = 68;
constexpr std::uint8_t Home = 71;
constexpr std::uint8_t Up = 72;
constexpr std::uint8_t PageUp = 73;
constexpr std::uint8_t KeypadMinus = 74;
constexpr std::uint8_t Left = 75;
constexpr std::uint8_t KeypadCentre = 76;
constexpr std::uint8_t Right = 77;
constexpr std::uint8_t KeypadPlus = 78;
constexpr std::uint8_t End = 79;
constexpr std::uint8_t Down = 80;
constexpr std::uint8_t PageDown = 81;
constexpr std::uint8_t Insert = 82;
constexpr std::uint8_t Delete = 83;

// The letter keys A-Z, by their place on the keyboard.
inline constexpr std::uint8_t kLetters[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A-M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N-Z
};
// The scan code of the letter key `letter` (A-Z or a-z), which Alt with
// that letter gives too.
constexpr std::uint8_t Letter(char letter) { return kLetters[(letter | 0x20) - 'a']; }

// Appends the extended key with `scan` to `keys` as the keyboard queues
// it: the prefix 0, then the scan code.
inline void AppendExtended(std::string& keys, std::uint8_t scan) {
  keys.push_back(static_cast<char>(kExtendedPrefix));
  keys.push_back(static_cast<char>(scan));
}

}  // namespace scancode
