#pragma once
void SetCursorLines(int start, int end);
void HideCursor();
void ShowCursor();
