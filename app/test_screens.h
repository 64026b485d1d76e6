#pragma once
// The four terminal test screens and the pause that ends each.
#include <string_view>

// Shows the pause prompt, waits for a key and clears the screen; the wait
// enforces the session limits and the carrier.
void TestPause();
// Writes ESC and then `text` to both screens.
void SendEscape(std::string_view text);
void AnsiTest();
void Vt240Test();
void Tvi912Test();
void AnsiMusicTest();
