#include "app/menu.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "app/terminal_report.h"
#include "app/test_screens.h"
#include "door/io/input.h"
#include "door/io/output.h"
#include "door/records.h"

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
// With /A, between the music and quit.
constexpr const char* kReportLine = "|15[|105|15] |11Automatic Terminal Report";
constexpr std::size_t kReportLineAt = 4;

}  // namespace

void DrawMenu() {
  DoorClearScreen();
  for (std::size_t i = 0; i < std::size(kMenuLines); ++i) {
    if (i == kReportLineAt && DoorSession.ReportOffered) DoorWritePipeLn(kReportLine);
    DoorWritePipeLn(kMenuLines[i]);
  }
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
      case '5':
        if (DoorSession.ReportOffered) TerminalReport();
        break;
      case '9': return;
      default: break;
    }
  }
}
