// Locks on files as Windows keeps them: the file open with no sharing at
// all, so nobody else can open it while the handle is open.  The handle is
// not inherited: on Windows only this process holds the lock.
#include <windows.h>

#include "platform/file_lock.h"
#include "platform/win32/native.h"

namespace platform {

LockHandle TryLockFile(const std::string& path, int* error) {
  if (error != nullptr) *error = 0;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) return HandleOf<LockHandleKind>(file);
  const DWORD why = GetLastError();
  if (error != nullptr) *error = why == ERROR_SHARING_VIOLATION ? 0 : static_cast<int>(why);
  return {};
}

void ReleaseLock(LockHandle lock) {
  if (lock.Valid()) CloseHandle(NativeHandle(lock));
}

}  // namespace platform
