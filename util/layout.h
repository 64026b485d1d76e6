#pragma once
// Layout helpers that measure text containing pipe codes.  A pipe code here
// is a "|" with at least two characters after it, the second a digit.
#include <string>
#include <string_view>

// `text` without its pipe codes (a code that a removal brings together is
// removed too).
std::string StripPipeCodes(std::string_view text);
// How many characters of `text` its pipe codes take: 3 for each "|" that
// starts one.
int PipeCodeLength(std::string_view text);
// `text` padded with blanks to `width` visible characters (at most 255), or
// cut to them; the codes after the cut still count, so a cut text may stay
// wider.
std::string PadVisible(std::string_view text, int width);
// `text` after the blanks that centre it in the current local window (as it
// is when it is too wide), cut to 255 characters.
std::string CentreInWindow(std::string_view text);
