#pragma once
// The main menu: four test screens and quit.
void MainMenu();
