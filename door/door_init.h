#pragma once
// The door's initialisation and its exit procedure.
#include <string>

// Gives the three records their defaults, notes the program and start
// directories, changes into the program's own directory and registers
// DoorExit.  A program directory that cannot be entered ends the process
// with the system's error code: the configuration lives there.
void DoorInit();
// Gives DoorSettings its defaults and clears two session flags,
// StatusHelpShown and LineOpen.
void StoreDoorDefaults();
// The directory of the program file, ending in its separator ("/", or "\\"
// on Windows).
std::string ProgramDirectory();
// Runs once at every end of the process: waits up to kExitDrainMs for what
// is still queued to reach a caller who is still connected, closes a line
// the door opened itself (a line the board handed over only has its threads
// stopped), returns to the start directory.  A start directory that cannot
// be entered again becomes the exit code (the system's error code).
void DoorExit();

// How long the end of the process waits for queued output to reach a caller
// who is still connected.
constexpr int kExitDrainMs = 5000;
