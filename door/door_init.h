#pragma once
// The door's initialisation and its exit procedure.
#include <string>

// Defaults for the three records, the program and start directories, and
// a change into the program's own directory.  Registers DoorExit.
void DoorInit();
// The defaults of DoorSettings (and the two session flags DoorInit clears).
void StoreDoorDefaults();
// The directory of the program file, ending in "/".
std::string ProgramDirectory();
// Runs once at every end of the process: sends what is still queued for the
// caller, closes a line the door opened itself, returns to the start
// directory.
void DoorExit();

// How long the end of the process waits for queued output to reach a caller
// who is still connected.
constexpr int kExitDrainMs = 5000;
