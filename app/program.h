#pragma once
// The program: module start-up in order, the door's start-up, the menu.
int ProgramMain(int argc, char** argv);
