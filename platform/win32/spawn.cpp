// Child processes with CreateProcess.  The child inherits exactly the
// handles named in an explicit handle list (the socket it is handed, and its
// standard handles when they are redirected), the Windows form of
// close-on-exec: other handles of this process that happen to be
// inheritable stay here.
//
// A child that is not detached shares this program's console and its
// process group, as a POSIX child shares the terminal's foreground group:
// the console's Ctrl-C, Ctrl-Break and closing reach it together with this
// program, which is how a Windows console program is asked to stop, and
// the door takes them as the POSIX doors take SIGINT, SIGTERM and SIGHUP
// (see process.cpp).  Nothing can ask such a child alone to end (a
// Ctrl-Break goes to a whole group), so StopProcess sends it nothing more.
// A detached child has no console to be asked through at all: StopProcess
// ends it at once (kEndedAtOnceCode).
//
// A child that is to end with this process (endWithParent) is put in one
// job object of this process's, made to end its processes when it closes:
// the system closes it when this process ends, so no door outlives the
// board, even one that was killed.  Every child starts suspended and runs
// once it is where it belongs.  Where the job cannot take it (Windows 7
// with this process in a job of someone else's), it runs outside.
//
// The end of any child sets one event, through a wait the system runs for
// each child (RegisterWaitForSingleObject).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/process.h"
#include "platform/spawn.h"
#include "platform/win32/native.h"

namespace platform {
namespace {

// The exit codes of the console events the door takes as POSIX signals
// (process.cpp), 128 + the signal's number.
constexpr int kCtrlCCode = 130;
constexpr int kCtrlBreakCode = 143;
constexpr int kConsoleClosedCode = 129;

std::mutex g_childrenMutex;
struct Child {
  HANDLE process;
  HANDLE endWait;  // the system's wait for its end
  bool detached;
};
std::vector<Child> g_children;

// Never inherited; closed by the system with this process.
HANDLE ChildrenJob() {
  static HANDLE job = [] {
    HANDLE made = CreateJobObjectW(nullptr, nullptr);
    if (made == nullptr) return made;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      CloseHandle(made);
      return HANDLE{nullptr};
    }
    return made;
  }();
  return job;
}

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
  // A detached child has no console at all (it runs headless), and no
  // part in this program's process group.
  const DWORD flags = CREATE_SUSPENDED |
                      (request.detached ? DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP : 0) |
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
  if (request.endWithParent && ChildrenJob() != nullptr) {
    AssignProcessToJobObject(ChildrenJob(), child.hProcess);
  }
  ResumeThread(child.hThread);
  CloseHandle(child.hThread);
  HANDLE endWait = nullptr;
  ChildEndedEvent();
  RegisterWaitForSingleObject(&endWait, child.hProcess, OnChildEnded, nullptr, INFINITE,
                              WT_EXECUTEONLYONCE);
  {
    std::lock_guard<std::mutex> lock(g_childrenMutex);
    g_children.push_back(Child{child.hProcess, endWait, request.detached});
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
  bool detached = false;
  {
    std::lock_guard<std::mutex> lock(g_childrenMutex);
    for (const Child& c : g_children) {
      if (c.process == process) detached = c.detached;
    }
  }
  if (force || detached) TerminateProcess(process, static_cast<UINT>(kEndedAtOnceCode));
}

std::string ChildEndMeaning(int exitCode) {
  switch (exitCode) {
    case kCtrlCCode: return "Ctrl-C";
    case kCtrlBreakCode: return "Ctrl-Break";
    case kConsoleClosedCode: return "console closed";
    case kEndedAtOnceCode: {
      std::string name = ProgramFilePath();
      name = name.substr(name.find_last_of("\\/") + 1);
      name = name.substr(0, name.rfind('.'));
      return "ended by " + (name.empty() ? std::string("this program") : name);
    }
    default: return "";
  }
}

WaitHandle ChildEndedWaitable() { return WaitHandleOf(ChildEndedEvent()); }

void ResetChildEnded() { ResetEvent(ChildEndedEvent()); }

}  // namespace platform
