// Fuzz target for the local ANSI emulator: any byte stream on the 80 x 25
// console must leave the cursor on the screen (or just past the bottom
// right corner after a corner write) and the parameter text within its cap.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "screen/ansi/emulator.h"
#include "screen/console/model.h"
#include "screen/console/window.h"
#include "screen/presenter/presenter.h"

namespace {

void CheckInvariants() {
  const int column = CursorColumn();
  const int row = CursorRow();
  Check(row >= 1 && row <= kScreenRows);
  // Column 81 is the state a corner write leaves, and only on the last row.
  Check((column >= 1 && column <= kScreenColumns) ||
        (column == kScreenColumns + 1 && row == kScreenRows));
  Check(ConsoleEmulator().SequenceParams().size() <= 255);
  Check(WindowLimit.column == kScreenColumns - 1 && WindowLimit.row == kScreenRows - 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ConsoleInit(true);  // headless: the model only, nothing on this terminal
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ConsoleResetModel();
  for (std::size_t i = 0; i < size; ++i) {
    AnsiPutChar(static_cast<char>(data[i]));
    CheckInvariants();
  }
  return 0;
}
