#pragma once
// Pipe colour codes and the minimal ANSI colour sequences.
#include <cstdint>
#include <string_view>

std::uint8_t CurrentForeground();
std::uint8_t CurrentBackground();
void SetForeground(std::uint8_t colour);
void SetBackground(std::uint8_t colour);
void SetColours(std::uint8_t foreground, std::uint8_t background);
// `window` is the text from the current position on; only its first three
// characters count.
bool ParsePipeCode(std::string_view window);
