#pragma once
// The sysop's keys on the local console.
#include <cstdint>
#include <string>
#include <string_view>

bool KeyWaiting();              // a key waits (also the scan code after a 0)
std::uint8_t ReadKeyCode();     // waits; 0 then scan code for extended keys
std::string ConsoleReadLine();  // echoed line editor; "" at once when headless
// A key can come: the sysop's terminal is read, or keys wait or are injected.
bool ConsoleHasKeyboard();

// Test seam for the keyboard: queue decoded PC keys (a 0 byte followed by a
// scan code for extended keys) as if typed.
void ConsoleInjectKeys(std::string_view keys);
