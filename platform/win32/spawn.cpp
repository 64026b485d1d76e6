// Child processes with CreateProcess.  The child inherits exactly the
// handles named in an explicit handle list (the socket it is handed, and its
// standard handles when they are redirected), the Windows form of
// close-on-exec: other handles of this process that happen to be
// inheritable stay here.  Each child starts in a process group of its own,
// so a Ctrl-C typed at this program's console is this program's to act on;
// asked to end, it gets a Ctrl-Break, which the door takes as the POSIX
// doors take SIGTERM (see process.cpp), and without a console to receive
// one it is ended with exit code 143, as a SIGTERM would end it.
//
// The end of any child sets one event, through a wait the system runs for
// each child (RegisterWaitForSingleObject).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/spawn.h"
#include "platform/win32/native.h"

namespace platform {
namespace {

// Exit codes of a child ended from here, as POSIX reports the signals.
constexpr UINT kStoppedCode = 143;  // SIGTERM
constexpr UINT kKilledCode = 137;   // SIGKILL

std::mutex g_childrenMutex;
struct Child {
  HANDLE process;
  DWORD id;
  HANDLE endWait;  // the system's wait for its end
};
std::vector<Child> g_children;

HANDLE ChildEndedEvent() {
  static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

void CALLBACK OnChildEnded(void*, BOOLEAN) { SetEvent(ChildEndedEvent()); }

// One argument as the C run-time library splits a command line again:
// quoted when it has blanks or quotes, backslashes doubled before a quote.
void AppendArgument(std::string& line, const std::string& arg) {
  if (!line.empty()) line += ' ';
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
    line += arg;
    return;
  }
  line += '"';
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"')
      line.append(backslashes * 2 + 1, '\\');
    else
      line.append(backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, '\\');
  line += '"';
}

HANDLE InheritableFile(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileA(path.c_str(), write ? FILE_APPEND_DATA : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                     write ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool Finished(HANDLE process, DWORD ms, int* exitCode) {
  if (WaitForSingleObject(process, ms) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  if (exitCode != nullptr) *exitCode = static_cast<int>(code);
  return true;
}

void Forget(HANDLE process) {
  HANDLE endWait = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_childrenMutex);
    for (auto it = g_children.begin(); it != g_children.end(); ++it) {
      if (it->process != process) continue;
      endWait = it->endWait;
      g_children.erase(it);
      break;
    }
  }
  // Waits for a callback in progress, so none runs on a closed handle.
  if (endWait != nullptr) UnregisterWaitEx(endWait, INVALID_HANDLE_VALUE);
  CloseHandle(process);
}

}  // namespace

ProcessHandle SpawnProcess(const SpawnRequest& request, int* error) {
  // Without an extension the program file is taken to end in .exe.
  std::string commandLine;
  AppendArgument(commandLine, request.path);
  for (const std::string& arg : request.args) AppendArgument(commandLine, arg);

  std::vector<HANDLE> inherited;
  const auto keep = reinterpret_cast<HANDLE>(request.keepSocket.Native());
  if (request.keepSocket.Valid()) {
    SetHandleInformation(keep, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    inherited.push_back(keep);
  }
  STARTUPINFOEXA start{};
  start.StartupInfo.cb = sizeof start;
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;
  HANDLE err = INVALID_HANDLE_VALUE;
  if (request.detached) {
    in = InheritableFile("NUL", false);
    out = InheritableFile("NUL", true);
    err = InheritableFile(request.outputPath.empty() ? "NUL" : request.outputPath, true);
  } else if (!request.outputPath.empty()) {
    in = InheritableFile("NUL", false);
    out = InheritableFile(request.outputPath, true);
  }
  if (in != INVALID_HANDLE_VALUE || out != INVALID_HANDLE_VALUE) {
    start.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
    start.StartupInfo.hStdInput = in;
    start.StartupInfo.hStdOutput = out;
    start.StartupInfo.hStdError = err != INVALID_HANDLE_VALUE ? err : out;
    for (HANDLE h : {in, out, err}) {
      if (h != INVALID_HANDLE_VALUE) inherited.push_back(h);
    }
  }

  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<std::uint8_t> attributes(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  bool listMade =
      !inherited.empty() && InitializeProcThreadAttributeList(list, 1, 0, &size) &&
      UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                inherited.size() * sizeof(HANDLE), nullptr, nullptr);
  if (listMade) start.lpAttributeList = list;

  PROCESS_INFORMATION child{};
  // A detached child has no console at all: it runs headless.
  const DWORD flags = CREATE_NEW_PROCESS_GROUP | (request.detached ? DETACHED_PROCESS : 0) |
                      (listMade ? EXTENDED_STARTUPINFO_PRESENT : 0);
  const BOOL started =
      CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, listMade ? TRUE : FALSE, flags,
                     nullptr, nullptr, &start.StartupInfo, &child);
  const DWORD code = started ? 0 : GetLastError();
  if (listMade) DeleteProcThreadAttributeList(list);
  for (HANDLE h : {in, out, err}) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  if (!started) {
    if (error != nullptr) *error = static_cast<int>(code);
    return ProcessHandle();
  }
  CloseHandle(child.hThread);
  HANDLE endWait = nullptr;
  ChildEndedEvent();
  RegisterWaitForSingleObject(&endWait, child.hProcess, OnChildEnded, nullptr, INFINITE,
                              WT_EXECUTEONLYONCE);
  {
    std::lock_guard<std::mutex> lock(g_childrenMutex);
    g_children.push_back(Child{child.hProcess, child.dwProcessId, endWait});
  }
  return HandleOf<ProcessHandleKind>(child.hProcess);
}

bool WaitProcess(ProcessHandle child, bool block, int* exitCode) {
  if (!child.Valid()) return false;
  HANDLE process = NativeHandle(child);
  if (!Finished(process, block ? INFINITE : 0, exitCode)) return false;
  Forget(process);
  return true;
}

ProcessHandle WaitAnyProcess(bool block, int* exitCode) {
  for (;;) {
    std::vector<HANDLE> children;
    {
      std::lock_guard<std::mutex> lock(g_childrenMutex);
      for (const Child& c : g_children) children.push_back(c.process);
    }
    if (children.empty()) return ProcessHandle();
    // WaitForMultipleObjects takes at most 64 at a time: look at each batch
    // without waiting, and wait (a moment at a time) only when none ended.
    for (std::size_t at = 0; at < children.size(); at += MAXIMUM_WAIT_OBJECTS) {
      const auto n =
          static_cast<DWORD>(std::min<std::size_t>(MAXIMUM_WAIT_OBJECTS, children.size() - at));
      const DWORD wait = block && children.size() <= MAXIMUM_WAIT_OBJECTS ? INFINITE : 0;
      const DWORD r = WaitForMultipleObjects(n, children.data() + at, FALSE, wait);
      if (r >= WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + n) {
        HANDLE ended = children[at + (r - WAIT_OBJECT_0)];
        Finished(ended, 0, exitCode);
        Forget(ended);
        return HandleOf<ProcessHandleKind>(ended);
      }
    }
    if (!block) return ProcessHandle();
    Sleep(10);
  }
}

void StopProcess(ProcessHandle child, bool force) {
  if (!child.Valid()) return;
  HANDLE process = NativeHandle(child);
  if (force) {
    TerminateProcess(process, kKilledCode);
    return;
  }
  DWORD id = 0;
  {
    std::lock_guard<std::mutex> lock(g_childrenMutex);
    for (const Child& c : g_children) {
      if (c.process == process) id = c.id;
    }
  }
  // The child's group is its own, so only it receives the Ctrl-Break.
  if (id == 0 || !GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, id)) {
    TerminateProcess(process, kStoppedCode);
  }
}

WaitHandle ChildEndedWaitable() { return WaitHandleOf(ChildEndedEvent()); }

void ResetChildEnded() { ResetEvent(ChildEndedEvent()); }

}  // namespace platform
