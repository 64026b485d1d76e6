#pragma once
// The door's version: the release (or commit) it was built from, fixed when
// the build was configured.
#include <string_view>

std::string_view DoorVersion();
