#pragma once
// A program started in a console of its own (a pseudo-console, so no
// window is needed) with the console's own standard handles, as a program
// started in a console window has them, this test process attached to that
// console: its cells read back, keys typed into its input as the keyboard
// would type them (characters and PC scan codes), and the console made
// another size as a sysop makes a console window another size.  One at a
// time: a process is attached to one console.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/handle.h"
#include "win32/process_exit.h"

// One key as the keyboard gives it.
struct Key {
  wchar_t character = 0;
  WORD scanCode = 0;
  DWORD modifiers = 0;
};

// The scan codes of the keys the tests press.
constexpr WORD kScanC = 0x2e;
constexpr WORD kScanK = 0x25;
constexpr WORD kScanZ = 0x2c;
constexpr WORD kScanEnter = 0x1c;

constexpr int kConsoleWaitMs = 30000;

// PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, which mingw's headers give only for
// newer Windows versions than the tree builds for.
constexpr DWORD_PTR kPseudoConsoleAttribute = 0x00020016;

using CreatePseudoConsoleProc = HRESULT(WINAPI*)(COORD, HANDLE, HANDLE, DWORD, void**);
using ClosePseudoConsoleProc = void(WINAPI*)(void*);

template <typename Proc>
Proc Kernel32(const char* name) {
  return reinterpret_cast<Proc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

// Whether this Windows has pseudo-consoles at all.
inline bool PseudoConsolesExist() {
  return Kernel32<CreatePseudoConsoleProc>("CreatePseudoConsole") != nullptr;
}

inline BOOL WINAPI IgnoreControlEvent(DWORD) { return TRUE; }

class ConsoleProgram {
 public:
  // `program` with `args` after it, in `dir`, on a console of `columns` x
  // `rows` with the console's own standard handles; `inherit`, a socket the
  // program inherits.
  ConsoleProgram(const std::filesystem::path& program, const std::wstring& args,
                 const std::filesystem::path& dir, SHORT columns = 80, SHORT rows = 25,
                 platform::SocketHandle inherit = {}) {
    if (!OpenConsole(columns, rows)) return;
    // This process's handles on the console, for the program to inherit as
    // its standard input, output and error.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE standard[3] = {OpenConsoleFile(L"CONIN$", &inheritable),
                          OpenConsoleFile(L"CONOUT$", &inheritable),
                          OpenConsoleFile(L"CONOUT$", &inheritable)};
    std::vector<HANDLE> handles(standard, standard + 3);
    if (inherit.Valid()) {
      HANDLE socket = reinterpret_cast<HANDLE>(inherit.Native());
      SetHandleInformation(socket, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
      handles.push_back(socket);
    }
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<std::uint8_t> attributes(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    InitializeProcThreadAttributeList(list, 1, 0, &size);
    UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                              handles.size() * sizeof(HANDLE), nullptr, nullptr);
    STARTUPINFOEXW start{};
    start.StartupInfo.cb = sizeof start;
    start.lpAttributeList = list;
    start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    start.StartupInfo.hStdInput = standard[0];
    start.StartupInfo.hStdOutput = standard[1];
    start.StartupInfo.hStdError = standard[2];
    std::wstring line = L"\"" + program.wstring() + L"\" " + args;
    // On this process's console, which is the pseudo-console now.
    const BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT,
                       nullptr, dir.wstring().c_str(), &start.StartupInfo, &process_);
    DeleteProcThreadAttributeList(list);
    for (HANDLE h : standard) CloseHandle(h);
    if (!started) {
      process_ = PROCESS_INFORMATION{};
      return;
    }
    CloseHandle(process_.hThread);
    process_.hThread = nullptr;
  }

  // A program still running is ended.
  ~ConsoleProgram() {
    if (process_.hProcess != nullptr) EndProcess(process_.hProcess, 0);
    if (keeper_.hProcess != nullptr) EndProcess(keeper_.hProcess, 0);
    for (HANDLE h : {in_, out_}) {
      if (h != INVALID_HANDLE_VALUE && h != nullptr) CloseHandle(h);
    }
    FreeConsole();
    SetConsoleCtrlHandler(IgnoreControlEvent, FALSE);
    if (console_ != nullptr) Kernel32<ClosePseudoConsoleProc>("ClosePseudoConsole")(console_);
    if (inputWrite_ != nullptr) CloseHandle(inputWrite_);
    if (drainer_.joinable()) drainer_.join();
    if (outputRead_ != nullptr) CloseHandle(outputRead_);
  }
  ConsoleProgram(const ConsoleProgram&) = delete;
  ConsoleProgram& operator=(const ConsoleProgram&) = delete;

  bool Running() const { return process_.hProcess != nullptr && out_ != INVALID_HANDLE_VALUE; }

  // The console's size now: its buffer, and the window onto it.
  CONSOLE_SCREEN_BUFFER_INFO Info() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(out_, &info);
    return info;
  }

  // Row `row` (0-based) of the buffer as text, all its columns; characters
  // beyond ASCII as '?'.
  std::string Row(int row) const {
    const COORD size = Info().dwSize;
    if (row < 0 || row >= size.Y) return "";
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(size.X));
    SMALL_RECT region{0, static_cast<SHORT>(row), static_cast<SHORT>(size.X - 1),
                      static_cast<SHORT>(row)};
    ReadConsoleOutputW(out_, cells.data(), COORD{size.X, 1}, COORD{0, 0}, &region);
    std::string text;
    for (const CHAR_INFO& cell : cells) {
      const wchar_t c = cell.Char.UnicodeChar;
      text.push_back(c >= 32 && c < 127 ? static_cast<char>(c) : '?');
    }
    return text;
  }

  // Every row, numbered, trailing blanks cut, for a failure's message.
  std::string Dump() const {
    std::string text;
    for (int row = 0; row < Info().dwSize.Y; ++row) {
      std::string line = Row(row);
      line.erase(line.find_last_not_of(' ') + 1);
      text += std::to_string(row) + "|" + line + "\n";
    }
    return text;
  }

  WORD Attribute(int column, int row) const {
    WORD attribute = 0;
    DWORD read = 0;
    ReadConsoleOutputAttribute(out_, &attribute, 1,
                               COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)}, &read);
    return attribute;
  }

  // Waits until some row holds `text`; the row, or -1.
  int WaitForText(const std::string& text, int ms = kConsoleWaitMs) const {
    int found = -1;
    WaitFor(
        [&] {
          for (int row = 0; row < Info().dwSize.Y; ++row) {
            if (Row(row).find(text) != std::string::npos) {
              found = row;
              return true;
            }
          }
          return false;
        },
        ms);
    return found;
  }
  // Waits until `done` holds; false when it never did within `ms`.
  template <typename Done>
  bool WaitFor(Done done, int ms = kConsoleWaitMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  void Type(const std::vector<Key>& keys) const {
    std::vector<INPUT_RECORD> records;
    for (const Key& key : keys) {
      for (BOOL down : {TRUE, FALSE}) {
        INPUT_RECORD r{};
        r.EventType = KEY_EVENT;
        r.Event.KeyEvent.bKeyDown = down;
        r.Event.KeyEvent.wRepeatCount = 1;
        r.Event.KeyEvent.uChar.UnicodeChar = key.character;
        r.Event.KeyEvent.wVirtualScanCode = key.scanCode;
        r.Event.KeyEvent.dwControlKeyState = key.modifiers;
        records.push_back(r);
      }
    }
    DWORD written = 0;
    WriteConsoleInputW(in_, records.data(), static_cast<DWORD>(records.size()), &written);
  }

  void TypeText(const std::string& text) const {
    std::vector<Key> keys;
    for (char c : text) keys.push_back(Key{static_cast<wchar_t>(c), 0, 0});
    Type(keys);
  }

  // The console's buffer and window made `columns` x `rows`, as a window
  // dragged to that size in a console whose buffer follows its window:
  // the console reports the change among its input.  (A buffer never gets
  // smaller than its window, nor a window larger than its buffer: each
  // step is tried in both orders.)
  bool Resize(SHORT columns, SHORT rows) const {
    const SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    SetConsoleScreenBufferSize(out_, COORD{columns, rows});
    SetConsoleWindowInfo(out_, TRUE, &window);
    SetConsoleScreenBufferSize(out_, COORD{columns, rows});
    const CONSOLE_SCREEN_BUFFER_INFO info = Info();
    return info.dwSize.X == columns && info.dwSize.Y == rows &&
           info.srWindow.Right - info.srWindow.Left + 1 == columns &&
           info.srWindow.Bottom - info.srWindow.Top + 1 == rows;
  }

  // Only the window made `columns` x `rows` (at most the buffer's size, at
  // its top left), the buffer left as it is: a change that a console does
  // not report.
  bool ResizeWindow(SHORT columns, SHORT rows) const {
    const SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    return SetConsoleWindowInfo(out_, TRUE, &window) != FALSE;
  }

  // The program's exit code, or -1 when it did not end within `ms`.
  int Wait(int ms = kConsoleWaitMs) const { return ExitCodeWithin(process_.hProcess, ms); }

  // The program ended at once, with no chance to clean up.
  void Kill() const { TerminateProcess(process_.hProcess, 1); }

  DWORD ProcessId() const { return process_.dwProcessId; }

 private:
  static HANDLE OpenConsoleFile(const wchar_t* name, SECURITY_ATTRIBUTES* attributes = nullptr) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       attributes, OPEN_EXISTING, 0, nullptr);
  }

  // A pseudo-console of `columns` x `rows` with the keeper
  // (win32/console_keeper.cpp) as its first program, this process attached
  // to it; the keeper is ended again once this process is attached.
  bool OpenConsole(SHORT columns, SHORT rows) {
    const auto create = Kernel32<CreatePseudoConsoleProc>("CreatePseudoConsole");
    if (create == nullptr) return false;
    HANDLE inputRead = nullptr;
    HANDLE outputWrite = nullptr;
    if (!CreatePipe(&inputRead, &inputWrite_, nullptr, 0) ||
        !CreatePipe(&outputRead_, &outputWrite, nullptr, 0)) {
      return false;
    }
    const HRESULT made = create(COORD{columns, rows}, inputRead, outputWrite, 0, &console_);
    CloseHandle(inputRead);
    CloseHandle(outputWrite);
    if (made != S_OK) return false;
    // The console's own output stream must be read, or it stops drawing.
    drainer_ = std::thread([this] {
      char sink[4096];
      DWORD got = 0;
      while (ReadFile(outputRead_, sink, sizeof sink, &got, nullptr) && got > 0) {}
    });

    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<std::uint8_t> attributes(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    InitializeProcThreadAttributeList(list, 1, 0, &size);
    UpdateProcThreadAttribute(list, 0, kPseudoConsoleAttribute, console_, sizeof console_, nullptr,
                              nullptr);
    STARTUPINFOEXW start{};
    start.StartupInfo.cb = sizeof start;
    start.lpAttributeList = list;
    // None of this process's standard handles.
    start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    std::wstring line = L"\"" +
                        (std::filesystem::path(DOOR_BINARY_DIR) / "console_keeper.exe").wstring() +
                        L"\" " + std::to_wstring(GetCurrentProcessId());
    const BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, EXTENDED_STARTUPINFO_PRESENT,
                       nullptr, nullptr, &start.StartupInfo, &keeper_);
    DeleteProcThreadAttributeList(list);
    if (!started) {
      keeper_ = PROCESS_INFORMATION{};
      return false;
    }
    CloseHandle(keeper_.hThread);
    keeper_.hThread = nullptr;
    // Attached once the keeper has its console; until then there is none.
    const std::int64_t deadline = platform::MonotonicMs() + kConsoleWaitMs;
    FreeConsole();
    while (!AttachConsole(keeper_.dwProcessId) && platform::MonotonicMs() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The program's Ctrl-C must not end this process too.  A handler, not
    // the ignore flag, which the program started from here would inherit.
    SetConsoleCtrlHandler(IgnoreControlEvent, TRUE);
    out_ = OpenConsoleFile(L"CONOUT$");
    in_ = OpenConsoleFile(L"CONIN$");
    TerminateProcess(keeper_.hProcess, 0);
    EndProcess(keeper_.hProcess, kConsoleWaitMs);
    keeper_.hProcess = nullptr;
    return out_ != INVALID_HANDLE_VALUE && in_ != INVALID_HANDLE_VALUE;
  }

  void* console_ = nullptr;
  PROCESS_INFORMATION keeper_{};
  HANDLE inputWrite_ = nullptr;
  HANDLE outputRead_ = nullptr;
  std::thread drainer_;
  PROCESS_INFORMATION process_{};
  HANDLE out_ = INVALID_HANDLE_VALUE;
  HANDLE in_ = INVALID_HANDLE_VALUE;
};
