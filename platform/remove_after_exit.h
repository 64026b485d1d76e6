#pragma once
// A directory that this process and the children it starts work in, removed
// when they are all gone, however this process ends (killed as well).
#include <string>

namespace platform {

// A small helper process waits for this one to end, then for the lock on
// `lockPath` (file_lock.h) to be free, that is for every child that was
// handed it to have ended too, then removes `dir` with everything in it.
// False when that cannot be arranged (on Windows it is not: there `dir` is
// removed only by this process itself).  Called while this process has one
// thread only (the helper is a copy of it).
bool RemoveDirectoryAfterExit(const std::string& dir, const std::string& lockPath);

}  // namespace platform
