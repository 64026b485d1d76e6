#pragma once
// The main menu: four test screens (and, with /A, the automatic terminal
// report) and quit.
void MainMenu();
// The menu's picture: a cleared screen and the menu's lines, as MainMenu
// draws it before each key.
void DrawMenu();
