#pragma once
// Reading the local console model in tests: rows as text, single cells, and
// a whole-screen snapshot that can be compared and printed.
#include <cstdint>
#include <ostream>
#include <string>

// Row `row` (1-based screen row) as text with trailing blanks removed.
std::string RowText(int row);
// The character and attribute at 1-based screen (column, row).
char CellChar(int column, int row);
std::uint8_t CellAttr(int column, int row);

// Everything a caller's screen and the emulator state show: cells,
// attributes, cursor and current attribute.
struct ConsolePicture {
  std::string chars;  // 80 x 25, row by row
  std::string attrs;  // attribute bytes of the same cells
  int column = 0;     // CursorColumn, CursorRow (window-relative)
  int row = 0;
  std::uint8_t attribute = 0;  // TextAttribute
  bool operator==(const ConsolePicture&) const = default;
};
ConsolePicture TakePicture();
// Rows that hold something, and the cursor, for failure messages.
std::ostream& operator<<(std::ostream& out, const ConsolePicture& picture);

// Model, emulator and door mode back to their start: blank 80 x 25 screen
// in attribute 7, full window, cursor home, emulator in plain text, not
// local mode.
void ResetScreenForTest();
