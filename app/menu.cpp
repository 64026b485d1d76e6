#include "app/menu.h"

#include <cstdint>

#include "app/test_screens.h"
#include "door/io/input.h"
#include "door/io/output.h"

namespace {

constexpr const char* kMenuLines[] = {
    "|15[|101|15] |11ANSI     Test Suite",
    "|15[|102|15] |11VT240    Test Suite",
    "|15[|103|15] |11TVI-912c Test Suite",
    "|15[|124|15] |11ANSI Music",
    "|15[|109|15] |11Quit",
    "|14",
    "Selection|15:|11",
};

}  // namespace

void DrawMenu() {
  DoorClearScreen();
  for (const char* line : kMenuLines) DoorWritePipeLn(line);
}

void MainMenu() {
  for (;;) {
    DrawMenu();
    // The wait enforces the limits and the carrier: a caller who drops the
    // line or sits at the menu must not hold the node forever.
    DoorWaitForKey();
    std::uint8_t key = DoorReadKey();
    switch (key) {
      case '1': AnsiTest(); break;
      case '2': Vt240Test(); break;
      case '3': Tvi912Test(); break;
      case '4': AnsiMusicTest(); break;
      case '9': return;
      default: break;
    }
  }
}
