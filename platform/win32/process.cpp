// The program file, the current directory, the console's control events and
// the end of the process on Windows.
//
// Ctrl-C, Ctrl-Break and closing the console window take the path of the
// POSIX stop signals: the event is recorded, the main thread is woken and
// halts at its next wait with 128 + the number of the signal that stands
// for it (Ctrl-C: SIGINT 2, exit code 130; Ctrl-Break, log-off and
// shut-down: SIGTERM 15, exit code 143; the window closed: SIGHUP 1, exit
// code 129).
#include <windows.h>

#include <atomic>
#include <exception>
#include <string>

#include "platform/process.h"
#include "platform/process_end.h"
#include "platform/win32/native.h"
#include "platform/win32/wake_events.h"

namespace platform {
namespace {

constexpr int kSigHup = 1;
constexpr int kSigInt = 2;
constexpr int kSigTerm = 15;

std::atomic<int> g_pendingSignal{0};
// The console event behind the pending signal, for its name.
std::atomic<DWORD> g_pendingEvent{0};
HANDLE g_signalEvent = nullptr;
void (*volatile g_fatalHook)() = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type) {
  int sig = 0;
  switch (type) {
    case CTRL_C_EVENT: sig = kSigInt; break;
    case CTRL_BREAK_EVENT: sig = kSigTerm; break;
    case CTRL_CLOSE_EVENT: sig = kSigHup; break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: sig = kSigTerm; break;
    default: return FALSE;
  }
  int none = 0;
  if (g_pendingSignal.compare_exchange_strong(none, sig)) g_pendingEvent.store(type);
  if (g_signalEvent != nullptr) SetEvent(g_signalEvent);
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) return TRUE;
  // For the others Windows ends the process as soon as this returns: wait
  // here while the main thread runs the exit procedures and ends it.
  for (;;) Sleep(INFINITE);
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  if (g_fatalHook != nullptr) g_fatalHook();
  return EXCEPTION_CONTINUE_SEARCH;
}

void OnTerminate() { HaltProcess(255); }

}  // namespace

HANDLE ConsoleSignalEvent() { return g_signalEvent; }

std::string ProgramFilePath() {
  char buf[MAX_PATH + 1];
  const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  if (n == 0 || n >= sizeof buf) return "";
  return std::string(buf, n);
}

std::string CurrentDirectory() {
  char buf[MAX_PATH + 1];
  const DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
  if (n == 0 || n >= sizeof buf) return "";
  std::string dir(buf, n);
  if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir;
}

bool ChangeDirectory(const std::string& path, int* err) {
  if (SetCurrentDirectoryA(path.c_str())) return true;
  if (err != nullptr) *err = static_cast<int>(GetLastError());
  return false;
}

// Like _exit: no DLL is told, so no lock another thread held can stop the
// end.
void EndProcessNow(int code) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  ExitProcess(static_cast<UINT>(code));
}

void BlockThisThreadForever() {
  for (;;) Sleep(INFINITE);
}

void InstallSignalHandlers() {
  if (g_signalEvent == nullptr) g_signalEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  // A crash must end the door, not hold the caller's node behind a dialog.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(OnCrash);
  std::set_terminate(OnTerminate);
}

void SetFatalSignalHook(void (*hook)()) { g_fatalHook = hook; }

int PendingSignal() { return g_pendingSignal.load(); }

int TakePendingSignal() {
  if (g_signalEvent != nullptr) ResetEvent(g_signalEvent);
  return g_pendingSignal.exchange(0);
}

WaitHandle SignalWaitable() { return WaitHandleOf(g_signalEvent); }

std::string SignalName(int signal) {
  switch (signal) {
    case kSigInt: return "Ctrl-C";
    case kSigTerm: return "Ctrl-Break";
    case kSigHup: return "console closed";
    default: return "console event " + std::to_string(signal);
  }
}

std::string PendingSignalName() {
  if (g_pendingSignal.load() == 0) return "";
  switch (g_pendingEvent.load()) {
    case CTRL_C_EVENT: return "CTRL_C_EVENT";
    case CTRL_BREAK_EVENT: return "CTRL_BREAK_EVENT";
    case CTRL_CLOSE_EVENT: return "CTRL_CLOSE_EVENT";
    case CTRL_LOGOFF_EVENT: return "CTRL_LOGOFF_EVENT";
    case CTRL_SHUTDOWN_EVENT: return "CTRL_SHUTDOWN_EVENT";
    default: return "console event";
  }
}

void WriteStdErr(const std::string& text) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD n = 0;
    if (!WriteFile(err, text.data() + done, static_cast<DWORD>(text.size() - done), &n, nullptr) ||
        n == 0) {
      return;
    }
    done += n;
  }
}

// The same handle, or two handles of the process's one console.  Pipes
// and sockets have no identity to compare beyond their handle.
bool StdErrIsSameAs(LineHandle object) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE || !object.Valid()) return false;
  HANDLE other = reinterpret_cast<HANDLE>(object.Native());
  if (other == err) return true;
  DWORD mode = 0;
  return GetConsoleMode(err, &mode) && GetConsoleMode(other, &mode);
}

bool StdErrIsTerminal() {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  return err != nullptr && err != INVALID_HANDLE_VALUE && GetFileType(err) == FILE_TYPE_CHAR;
}

}  // namespace platform
