// The sysop's console on Windows at other sizes than the door's own 80 x 25
// picture, and through changes of its size: the built door in a
// pseudo-console of each size, its cells read back.  The same layout as on
// a POSIX terminal (the e2e console size tests): the status bar on the last
// row, a view that follows the cursor, columns cut, the whole window drawn
// again at a new size, and the picture left readable above the prompt.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/board_door.h"
#include "support/expected_bytes.h"
#include "win32/console_program.h"

namespace {

const std::vector<std::string>& kMenu = expected::kMenuRows;
// Row 25 for the sysop logged in locally; '?' for the glyphs beyond ASCII
// (the door's name between small dots, the bar before the help).
const std::string kBar =
    " [user] SysOp                     ? ANSI ?          [time] 999  ? alt-z / help";

struct Size {
  SHORT columns, rows;
  int barRow;  // the console row (0-based) the bar stands on
};

std::string SizeName(const Size& size) {
  return std::to_string(size.columns) + "x" + std::to_string(size.rows);
}

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The menu at the top, the bar on its row cut to the window's width, every
// other row of the window blank: nothing of a picture of another size left.
bool MenuAndBarWhole(const ConsoleProgram& door, const Size& size) {
  for (int row = 0; row < size.rows; ++row) {
    std::string expected;
    if (row < static_cast<int>(kMenu.size())) expected = kMenu[static_cast<std::size_t>(row)];
    if (row == size.barRow) expected = kBar;
    expected = Trimmed(expected.substr(0, static_cast<std::size_t>(size.columns)));
    if (Trimmed(door.Row(row).substr(0, static_cast<std::size_t>(size.columns))) != expected) {
      return false;
    }
  }
  return (door.Attribute(0, size.barRow) >> 4) == 1;  // the bar's blue
}

class WindowsConsoleSize : public ::testing::Test {
 protected:
  void SetUp() override {
    install_.WriteFile("ansi.cfg", "4\nnode1\nSysOp\nThe Test BBS\n");
    if (!PseudoConsolesExist()) GTEST_SKIP() << "no pseudo-consoles on this Windows";
  }
  // The door started by the sysop (/L) on a console of `size`, logged in
  // with the sysop's name, at its menu.
  void LogIn(const Size& size) {
    door_.emplace(install_.Program(), L"/L", install_.Dir(), size.columns, size.rows);
    ASSERT_TRUE(door_->Running());
    ASSERT_GE(door_->WaitForText("enter your name"), 0) << door_->Dump();
    door_->Type({Key{L'\r', kScanEnter, 0}});
    ASSERT_TRUE(door_->WaitFor([&] { return MenuAndBarWhole(*door_, size); })) << door_->Dump();
  }
  ProgramCopy install_{"ansi"};
  std::optional<ConsoleProgram> door_;
};

// At each size the bar stands on the console's last row (row 25 when there
// is room), cut where the window is narrower; a screen that writes on the
// window's last row stays in view with its prompt; after the door has
// ended the picture stays above a blank row where the cursor waits.
TEST_F(WindowsConsoleSize, BarRowAndContentAtEachSize) {
  const Size sizes[] = {{80, 25, 24}, {80, 24, 23}, {132, 50, 24}, {60, 20, 19}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(SizeName(size));
    ASSERT_NO_FATAL_FAILURE(LogIn(size));
    ConsoleProgram& door = *door_;

    // The music screen ends with its pause prompt on the window's last row
    // (it wraps there: "...-=:[P" and "AUSE]:=-"), the bar just below it.
    door.TypeText("4");
    EXPECT_TRUE(door.WaitFor([&] {
      return door.Row(size.barRow - 1).find("AUSE]:=-") != std::string::npos &&
             Trimmed(door.Row(size.barRow)) ==
                 Trimmed(kBar.substr(0, static_cast<std::size_t>(size.columns)));
    })) << door.Dump();
    EXPECT_EQ(door.Info().dwCursorPosition.Y, size.barRow - 1);

    door.TypeText("x");
    EXPECT_TRUE(door.WaitFor([&] { return MenuAndBarWhole(door, size); })) << door.Dump();
    door.TypeText("9");
    ASSERT_EQ(door.Wait(), 0);
    // The bar moved up a row where it stood on the last one, so that the
    // row below it is free for the prompt.
    const int bar = size.barRow == size.rows - 1 ? size.barRow - 1 : size.barRow;
    EXPECT_EQ(door.Row(0).substr(0, 3), "[1]") << door.Dump();
    EXPECT_EQ(Trimmed(door.Row(bar)),
              Trimmed(kBar.substr(0, static_cast<std::size_t>(size.columns))))
        << door.Dump();
    const COORD cursor = door.Info().dwCursorPosition;
    EXPECT_EQ(cursor.X, 0);
    EXPECT_EQ(cursor.Y, bar + 1) << door.Dump();
    EXPECT_EQ(Trimmed(door.Row(cursor.Y)), "") << door.Dump();
    door_.reset();
  }
}

// The sysop makes the console window another size during a call: each time
// the door draws the whole window again at the new size.  A console reports
// a change of its buffer; a change of the window alone it does not report,
// and the door sees it all the same.
TEST_F(WindowsConsoleSize, ResizesRedrawTheWholeWindow) {
  ASSERT_NO_FATAL_FAILURE(LogIn({80, 25, 24}));
  ConsoleProgram& door = *door_;
  const Size sizes[] = {{80, 24, 23}, {132, 50, 24}, {60, 20, 19}, {80, 25, 24}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(SizeName(size));
    ASSERT_TRUE(door.Resize(size.columns, size.rows));
    EXPECT_TRUE(door.WaitFor([&] { return MenuAndBarWhole(door, size); })) << door.Dump();
  }
  // The window alone, four rows shorter than its buffer of 25: the bar on
  // the window's last row, the buffer's rows below it blank.
  const Size window{80, 21, 20};
  ASSERT_TRUE(door.ResizeWindow(window.columns, window.rows));
  EXPECT_TRUE(door.WaitFor([&] {
    return MenuAndBarWhole(door, window) && Trimmed(door.Row(24)).empty();
  })) << door.Dump();
  // And the door goes on as before.
  door.TypeText("9");
  EXPECT_EQ(door.Wait(), 0);
}

}  // namespace
