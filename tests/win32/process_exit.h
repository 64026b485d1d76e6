#pragma once
// The end of a door that a Windows test started with CreateProcessW.
#include <windows.h>

// The process's exit code, or -1 when it did not end within `ms`.
inline int ExitCodeWithin(HANDLE process, int ms) {
  if (WaitForSingleObject(process, static_cast<DWORD>(ms)) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return static_cast<int>(code);
}

// A process that has not ended within `ms` is ended (exit code 1); its
// handle is closed either way.
inline void EndProcess(HANDLE process, int ms) {
  if (WaitForSingleObject(process, static_cast<DWORD>(ms)) != WAIT_OBJECT_0) {
    TerminateProcess(process, 1);
  }
  CloseHandle(process);
}
