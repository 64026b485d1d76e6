#pragma once
// Inside platform/win32 only: the event the console control handler sets,
// for the main thread's waits.
#include <windows.h>

namespace platform {

// Signalled once a console control event is pending; null before
// InstallSignalHandlers.
HANDLE ConsoleSignalEvent();

}  // namespace platform
