#pragma once
// What the console model and the presenter share beyond the public
// interfaces: the cells themselves, the bell, and a test seam that puts the
// presenter on a byte sink instead of the terminal.
#include <string_view>

#include "screen/console/model.h"

// The model's cells, row by row: kScreenRows * kScreenColumns of them, as
// they are now (a copy, made again at every call).
const ConsoleCell* ConsoleCellData();

// Ring the terminal bell at the next flush (several before one flush ring
// once).  Nothing when headless.
void PresenterQueueBell();

// Tests: present on `sink` as on a terminal, which is not touched; every
// flush that has something to show calls `sink` once.  The next flush draws
// the whole picture.
using PresenterSink = void (*)(std::string_view bytes);
void PresenterStartForTest(PresenterSink sink);
// Tests: the sink's terminal is now `columns` x `rows` (80 x 25 at the
// start), as after a size change: the next flush draws the whole picture
// laid out for it.
void PresenterResizeForTest(int columns, int rows);
// Tests: back to headless, as before ConsoleInit.
void PresenterStopForTest();
