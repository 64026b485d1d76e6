#pragma once
// Never returns: the process ends through HaltProcess, with exit code 0
// once the caller quits the menu.  Module start-up in order, the door's
// start-up, the menu.
int ProgramMain(int argc, char** argv);
