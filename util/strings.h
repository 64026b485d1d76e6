#pragma once
// Number and text helpers shared by the readers, the status bar and the
// limit checks.  Texts are CP437 byte strings of at most 255 characters.
#include <cstdint>
#include <string>
#include <string_view>

std::string NumberToText(std::int32_t number);
// The number `text` holds: optional leading spaces, optional sign, decimal
// digits or "$" and hex digits running to the end of the text; anything
// else gives 0.  Values outside the 32-bit range are clamped to it.
std::int32_t TextToNumber(std::string_view text);
// True when TextToNumber reads `text` as a number, rather than giving the 0
// it gives for anything else.
bool IsNumberText(std::string_view text);
// `count` times `ch`, at most 255; "" for a count of 0 or less.
std::string RepeatChar(char ch, int count);
// `text` with a to z upper-cased; every other byte stays.
std::string ToUpperText(std::string_view text);
// True when every character of `text` is 0 to 9 (so for "" too).
bool IsAllDigits(std::string_view text);
// `text` without the spaces at either end (tabs stay).
std::string TrimSpaces(std::string_view text);
// The first space-separated word of `text`; "" for none.
std::string FirstWord(std::string_view text);
