#pragma once
// Number and text helpers shared by the readers, the status bar and the
// limit checks.  Texts are CP437 byte strings of at most 255 characters.
#include <cstdint>
#include <string>
#include <string_view>

std::string NumberToText(std::int32_t number);
// Optional leading spaces, optional sign, decimal digits or "$" + hex digits
// running to the end of the text; anything else gives 0.  Values outside the
// 32-bit range are clamped to it.
std::int32_t TextToNumber(std::string_view text);
// True when TextToNumber reads `text` as a number, rather than giving the 0
// it gives for anything else.
bool IsNumberText(std::string_view text);
std::string RepeatChar(char ch, int count);
std::string ToUpperText(std::string_view text);
bool IsAllDigits(std::string_view text);
std::string TrimSpaces(std::string_view text);
std::string FirstWord(std::string_view text);
