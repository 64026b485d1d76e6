#pragma once
// Shows the console model on a cell console (the Windows console,
// platform/cell_console.h): the 80 x 25 cells in Unicode laid out on the
// console's window as on a terminal of its size (view.h), the
// cursor and its shape, the bell; and reads the sysop's keys from it.
#include "screen/presenter/view.h"

// Takes the console and starts reading its keys; false when there is none.
bool CellPresenterStart();
// Draws the model laid out on `target` when it differs from what was drawn
// last (or `bell` rings); the first picture, and the first at a new size,
// blanks the whole window first.  False when the console is gone.
bool CellPresenterFlush(const ViewTarget& target, bool bell);
// Whatever the console shows is unknown (its size changed): the next flush
// draws everything.
void CellPresenterForget();
// The console's modes back; the picture stays, the cursor below it as on a
// terminal handed back (PlanFarewell).
void CellPresenterStop();
