#pragma once
// The cursor's shape from the start and end scan line of the old PC cursor:
// hidden when the start has bit 5 set and is the larger, else a block when
// the two are more than one line apart and a thin line when not.
void SetCursorLines(int start, int end);
// The cursor hidden, or shown as a thin line.
void HideCursor();
void ShowCursor();
