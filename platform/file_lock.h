#pragma once
// Locks on files, for programs that share a directory and must not use one
// entry of it at once (the board stand-in's node directories).  A lock is
// held while its handle is open: by this process, and on POSIX also by every
// child it was handed to (SpawnRequest::keepLocks), so a door holds its
// node's lock for as long as it runs, even after the board that started it
// is gone.  A process that ends, however it ends, gives up its hold.
#include <string>

#include "platform/handle.h"

namespace platform {

// Opens `path` (made when missing) and takes its lock without waiting.  The
// lock; none with *error 0 when another process (or a child of one) holds
// it, none with *error set when the file cannot be opened or locked.
LockHandle TryLockFile(const std::string& path, int* error);

// Gives up this process's hold; children that were handed the lock keep
// theirs until they end.
void ReleaseLock(LockHandle lock);

}  // namespace platform
