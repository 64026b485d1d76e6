#pragma once
// Returns when the caller picks Quit; until then draws the menu and runs
// the screen each key picks: four test screens (and, with /A, the
// automatic terminal report).  Its wait for a key enforces the session
// limits and the carrier, so a call may also end the process from here.
void MainMenu();
// The menu's picture: a cleared screen and the menu's lines, as MainMenu
// draws it before each key.
void DrawMenu();
