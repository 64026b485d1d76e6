#pragma once
// The local cursor's shape: visible and small, or hidden.
void SetCursorLines(int start, int end);
void HideCursor();
void ShowCursor();
