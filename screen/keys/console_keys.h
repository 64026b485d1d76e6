#pragma once
// The sysop's keys on the local console.
#include <cstdint>
#include <string>
#include <string_view>

// True when a key waits (the scan code after a 0 too); never waits itself.
bool KeyWaiting();
// The next key, waited for as long as it takes (KeyWaiting tells whether
// one is there): a character, or 0 for an extended key, whose scan code is
// the next call's.
std::uint8_t ReadKeyCode();
// The line the sysop types, echoed, up to Enter: Backspace and Esc edit
// it, at most 126 characters are kept, and keys typed before the call are
// dropped.  When no key can come any more (no keyboard: a headless console)
// the line ends as if Enter had been pressed, so at once with "".
std::string ConsoleReadLine();
// A key can come: the sysop's terminal is read, or keys wait or are injected.
bool ConsoleHasKeyboard();

// Test seam for the keyboard: queue decoded PC keys (a 0 byte followed by a
// scan code for extended keys) as if typed.
void ConsoleInjectKeys(std::string_view keys);
