#include "support/console_picture.h"

#include "door/records.h"
#include "screen/console/model.h"
#include "screen/console/window.h"
#include "screen/console/write.h"

std::string RowText(int row) {
  std::string text = ScreenRowText(row - 1);
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

char CellChar(int column, int row) { return static_cast<char>(ScreenCell(column - 1, row - 1).ch); }

std::uint8_t CellAttr(int column, int row) { return ScreenCell(column - 1, row - 1).attr; }

ConsolePicture TakePicture() {
  ConsolePicture picture;
  picture.chars.reserve(kScreenColumns * kScreenRows);
  picture.attrs.reserve(kScreenColumns * kScreenRows);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const ConsoleCell& cell = ScreenCell(column, row);
      picture.chars += static_cast<char>(cell.ch);
      picture.attrs += static_cast<char>(cell.attr);
    }
  }
  picture.column = CursorColumn();
  picture.row = CursorRow();
  picture.attribute = TextAttribute;
  return picture;
}

std::ostream& operator<<(std::ostream& out, const ConsolePicture& picture) {
  out << "cursor " << picture.column << "," << picture.row << " attribute "
      << static_cast<int>(picture.attribute) << "\n";
  for (int row = 0; row < kScreenRows; ++row) {
    std::string text =
        picture.chars.substr(static_cast<std::size_t>(row) * kScreenColumns, kScreenColumns);
    const std::size_t end = text.find_last_not_of(' ');
    if (end == std::string::npos) continue;
    out << (row + 1) << ": " << text.substr(0, end + 1) << "\n";
  }
  return out;
}

void ResetScreenForTest() {
  ConsoleResetModel();
  DoorSession.LocalMode = false;
}
