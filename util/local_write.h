#pragma once
// Local-console-only output: pipe-coloured sysop messages and direct writes
// at a screen position.  Nothing here reaches the line.
#include <string_view>

// Writes `text` on the local console with every "|" and the two characters
// after it taken as a colour and not shown: their number as the foreground,
// 0-15 plain and any other mod 16 blinking (the background never changes).
// A headless console's sysop reads the visible text on standard error.
void LocalWritePipe(std::string_view text);
// The same for a text that is shown as it stands (a path, a text from a
// file): no "|" in it is taken for a colour code.
void LocalWriteText(std::string_view text);
// 1-based screen column and row, current TextAttribute, cursor untouched.
void WriteAtPosition(int column, int row, std::string_view text);
