// Locks on files with flock: the lock belongs to the open file, so a child
// that inherits the descriptor holds it as well, and it is given up only
// when every copy of the descriptor is closed (fcntl's record locks would
// belong to this process alone and not pass to a child).
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/descriptor.h"

namespace platform {

LockHandle TryLockFile(const std::string& path, int* error) {
  if (error != nullptr) *error = 0;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error != nullptr) *error = errno;
    return {};
  }
  int r = 0;
  while ((r = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
  if (r == 0) return HandleOfDescriptor<LockHandleKind>(fd);
  const int why = errno;
  close(fd);
  if (error != nullptr) *error = why == EWOULDBLOCK ? 0 : why;
  return {};
}

void ReleaseLock(LockHandle lock) {
  if (lock.Valid()) close(DescriptorOf(lock));
}

}  // namespace platform
