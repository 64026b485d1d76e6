#pragma once
// Layout helpers that measure text containing pipe codes.  A pipe code here
// is a "|" with at least two characters after it, the second a digit.
#include <string>
#include <string_view>

std::string StripPipeCodes(std::string_view text);
int PipeCodeLength(std::string_view text);
std::string PadVisible(std::string_view text, int width);
// Spaces in front that centre the text in the current local window.
std::string CentreInWindow(std::string_view text);
