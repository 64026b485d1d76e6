#pragma once
// The door's version: the release (or commit) it was built from, fixed when
// the build was configured.
#include <string_view>

// The release (or commit) the door was built from; "unknown" when the build
// named none.
std::string_view DoorVersion();
