#pragma once
// Inside platform/ only: how each platform's ReadFileShared (files.h) ends,
// once it has read up to one byte past the cap.
#include <cstddef>
#include <string>

#include "platform/files.h"

namespace platform {

// The outcome of a read of a regular file: NotOpened when it `failed` (to
// be tried again), TooLarge when `out` holds more than `maxBytes`, else
// Read.  `out` holds what was read (at most `maxBytes` + 1 bytes) and is
// emptied unless the whole file is there.
FileRead EndOfRead(bool failed, std::string& out, std::size_t maxBytes);

}  // namespace platform
