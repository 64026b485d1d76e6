#pragma once
// Inside platform/ only: how each platform's ReadFileShared (files.h) ends,
// once it has read up to one byte past the cap.
#include <cstddef>
#include <string>

#include "platform/files.h"

namespace platform {

// `out` holds what was read (at most `maxBytes` + 1 bytes); `failed`, a
// read that failed.  Empties `out` unless the whole file is there.
FileRead EndOfRead(bool failed, std::string& out, std::size_t maxBytes);

}  // namespace platform
