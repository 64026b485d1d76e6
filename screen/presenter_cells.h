#pragma once
// Shows the console model on a cell console (the Windows console,
// platform/cell_console.h): the 80 x 25 cells in Unicode, the cursor and its
// shape, the bell; and reads the sysop's keys from it.

// Takes the console and starts reading its keys; false when there is none.
bool CellPresenterStart();
// Draws the model when it differs from what was drawn last (or `bell`
// rings); false when the console is gone.
bool CellPresenterFlush(bool bell);
// The console's modes back; the picture stays.
void CellPresenterStop();
