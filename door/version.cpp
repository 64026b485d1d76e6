#include "door/version.h"

// The build defines DOOR_VERSION_TEXT for this file alone.
#ifndef DOOR_VERSION_TEXT
#define DOOR_VERSION_TEXT "unknown"
#endif

std::string_view DoorVersion() { return DOOR_VERSION_TEXT; }
