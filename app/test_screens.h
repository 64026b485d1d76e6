#pragma once
// The four terminal test screens and the pause that ends each.
#include <string_view>

void TestPause();
void SendEscape(std::string_view text);
void AnsiTest();
void Vt240Test();
void Tvi912Test();
void AnsiMusicTest();
