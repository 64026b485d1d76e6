#pragma once
// A program started in a console of its own (a pseudo-console, so no
// window is needed), this test process attached to that console: its cells
// read back, keys typed into its input as the keyboard would type them
// (characters and PC scan codes), and the console made another size as a
// sysop makes a console window another size.  One at a time: a process is
// attached to one console.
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
  // `rows`; `inherit`, a socket the program inherits.
  ConsoleProgram(const std::filesystem::path& program, const std::wstring& args,
                 const std::filesystem::path& dir, SHORT columns = 80, SHORT rows = 25,
                 platform::SocketHandle inherit = {}) {
    const auto create = Kernel32<CreatePseudoConsoleProc>("CreatePseudoConsole");
    if (create == nullptr) return;
    HANDLE inputRead = nullptr;
    HANDLE outputWrite = nullptr;
    if (!CreatePipe(&inputRead, &inputWrite_, nullptr, 0) ||
        !CreatePipe(&outputRead_, &outputWrite, nullptr, 0)) {
      return;
    }
    if (create(COORD{columns, rows}, inputRead, outputWrite, 0, &console_) != S_OK) return;
    CloseHandle(inputRead);
    CloseHandle(outputWrite);
    // The console's own output stream must be read, or it stops drawing.
    drainer_ = std::thread([this] {
      char sink[4096];
      DWORD got = 0;
      while (ReadFile(outputRead_, sink, sizeof sink, &got, nullptr) && got > 0) {}
    });

    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 2, 0, &size);
    std::vector<std::uint8_t> attributes(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    InitializeProcThreadAttributeList(list, 2, 0, &size);
    UpdateProcThreadAttribute(list, 0, kPseudoConsoleAttribute, console_, sizeof console_, nullptr,
                              nullptr);
    HANDLE socket = reinterpret_cast<HANDLE>(inherit.Native());
    if (inherit.Valid()) {
      SetHandleInformation(socket, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
      UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &socket, sizeof socket,
                                nullptr, nullptr);
    }
    STARTUPINFOEXW start{};
    start.StartupInfo.cb = sizeof start;
    start.lpAttributeList = list;
    // The console's own handles, not this process's standard ones.
    start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    std::wstring line = L"\"" + program.wstring() + L"\" " + args;
    const BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit.Valid() ? TRUE : FALSE,
                       EXTENDED_STARTUPINFO_PRESENT, nullptr, dir.wstring().c_str(),
                       &start.StartupInfo, &process_);
    DeleteProcThreadAttributeList(list);
    if (!started) return;
    CloseHandle(process_.hThread);
    process_.hThread = nullptr;
    // Attached once the program has its console; until then there is none.
    const std::int64_t deadline = platform::MonotonicMs() + kConsoleWaitMs;
    FreeConsole();
    while (!AttachConsole(process_.dwProcessId) && platform::MonotonicMs() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The program's Ctrl-C must not end this process too.  A handler, not
    // the ignore flag, which the next program started from here would
    // inherit.
    SetConsoleCtrlHandler(IgnoreControlEvent, TRUE);
    out_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
    in_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
  }

  // A program still running is ended.
  ~ConsoleProgram() {
    if (process_.hProcess != nullptr) EndProcess(process_.hProcess, 0);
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

 private:
  void* console_ = nullptr;
  HANDLE inputWrite_ = nullptr;
  HANDLE outputRead_ = nullptr;
  std::thread drainer_;
  PROCESS_INFORMATION process_{};
  HANDLE out_ = INVALID_HANDLE_VALUE;
  HANDLE in_ = INVALID_HANDLE_VALUE;
};
