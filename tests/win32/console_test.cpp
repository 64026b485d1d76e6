// The sysop's console on Windows, end to end: the built door started in a
// console of its own (a pseudo-console, so no window is needed), the test
// attached to that console reading back the cells the door drew and typing
// keys into its input as the keyboard would (characters and PC scan codes).
// The Windows counterpart of the POSIX local-session tests on a
// pseudo-terminal.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/handle.h"
#include "support/board_door.h"
#include "support/expected_bytes.h"
#include "win32/process_exit.h"

namespace {

constexpr int kWaitMs = 30000;
constexpr SHORT kColumns = 80;
constexpr SHORT kRows = 25;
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

BOOL WINAPI IgnoreControlEvent(DWORD) { return TRUE; }

// One key as the keyboard gives it.
struct Key {
  wchar_t character = 0;
  WORD scanCode = 0;
  DWORD modifiers = 0;
};

// The door in a pseudo-console, this process attached to that console.
class ConsoleDoor {
 public:
  // `args` after the program; `inherit`, a socket the door inherits.
  explicit ConsoleDoor(const std::wstring& args, const ProgramCopy& install,
                       platform::SocketHandle inherit = {}) {
    const auto create = Kernel32<CreatePseudoConsoleProc>("CreatePseudoConsole");
    if (create == nullptr) return;
    HANDLE inputRead = nullptr;
    HANDLE outputWrite = nullptr;
    if (!CreatePipe(&inputRead, &inputWrite_, nullptr, 0) ||
        !CreatePipe(&outputRead_, &outputWrite, nullptr, 0)) {
      return;
    }
    if (create(COORD{kColumns, kRows}, inputRead, outputWrite, 0, &console_) != S_OK) return;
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
    std::wstring line = L"\"" + install.Program().wstring() + L"\" " + args;
    const BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit.Valid() ? TRUE : FALSE,
                       EXTENDED_STARTUPINFO_PRESENT, nullptr, install.Dir().wstring().c_str(),
                       &start.StartupInfo, &door_);
    DeleteProcThreadAttributeList(list);
    if (!started) return;
    CloseHandle(door_.hThread);
    door_.hThread = nullptr;
    // Attached once the door has its console; until then there is none.
    const std::int64_t deadline = platform::MonotonicMs() + kWaitMs;
    FreeConsole();
    while (!AttachConsole(door_.dwProcessId) && platform::MonotonicMs() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The door's Ctrl-C must not end this process too.  A handler, not the
    // ignore flag, which the next door started from here would inherit.
    SetConsoleCtrlHandler(IgnoreControlEvent, TRUE);
    out_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
    in_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
  }

  ~ConsoleDoor() {
    if (door_.hProcess != nullptr) EndProcess(door_.hProcess, 0);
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
  ConsoleDoor(const ConsoleDoor&) = delete;
  ConsoleDoor& operator=(const ConsoleDoor&) = delete;

  bool Running() const { return door_.hProcess != nullptr && out_ != INVALID_HANDLE_VALUE; }

  // The console's cells now, row by row.
  std::vector<CHAR_INFO> Cells() const {
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(kColumns) * kRows);
    SMALL_RECT region{0, 0, kColumns - 1, kRows - 1};
    ReadConsoleOutputW(out_, cells.data(), COORD{kColumns, kRows}, COORD{0, 0}, &region);
    return cells;
  }

  // Row `row` (0-based) as text; characters beyond ASCII as '?'.
  std::string Row(int row) const {
    const std::vector<CHAR_INFO> cells = Cells();
    std::string text;
    for (int column = 0; column < kColumns; ++column) {
      const wchar_t c = cells[static_cast<std::size_t>(row * kColumns + column)].Char.UnicodeChar;
      text.push_back(c >= 32 && c < 127 ? static_cast<char>(c) : '?');
    }
    return text;
  }

  WORD Attribute(int column, int row) const {
    return Cells()[static_cast<std::size_t>(row * kColumns + column)].Attributes;
  }

  // Waits until some row holds `text`; the row, or -1.
  int WaitForText(const std::string& text, int ms = kWaitMs) const {
    const std::int64_t deadline = platform::MonotonicMs() + ms;
    for (;;) {
      for (int row = 0; row < kRows; ++row) {
        if (Row(row).find(text) != std::string::npos) return row;
      }
      if (platform::MonotonicMs() >= deadline) return -1;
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

  // The door's exit code, or -1 when it did not end within `ms`.
  int Wait(int ms = kWaitMs) const { return ExitCodeWithin(door_.hProcess, ms); }

 private:
  void* console_ = nullptr;
  HANDLE inputWrite_ = nullptr;
  HANDLE outputRead_ = nullptr;
  std::thread drainer_;
  PROCESS_INFORMATION door_{};
  HANDLE out_ = INVALID_HANDLE_VALUE;
  HANDLE in_ = INVALID_HANDLE_VALUE;
};

// The scan codes of the keys the tests press.
constexpr WORD kScanC = 0x2e;
constexpr WORD kScanK = 0x25;
constexpr WORD kScanZ = 0x2c;
constexpr WORD kScanEnter = 0x1c;

class WindowsConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    install_.WriteFile("ansi.cfg", "4\nnode1\nSysOp\nThe Test BBS\n");
    if (Kernel32<CreatePseudoConsoleProc>("CreatePseudoConsole") == nullptr) {
      GTEST_SKIP() << "no pseudo-consoles on this Windows";
    }
  }
  // The door started as the sysop starts it (/L), logged in as `name`
  // (empty: Enter alone, for the configuration's sysop name).
  void LogInLocally(const std::string& name, const wchar_t* arguments = L"/L") {
    door_.emplace(arguments, install_);
    ASSERT_TRUE(door_->Running());
    ASSERT_GE(door_->WaitForText("enter your name"), 0) << door_->Row(4);
    if (!name.empty()) door_->TypeText(name);
    door_->Type({Key{L'\r', kScanEnter, 0}});
  }
  ProgramCopy install_{"ansi"};
  std::optional<ConsoleDoor> door_;
};

TEST_F(WindowsConsole, LocalLoginMenuStatusBarAndQuit) {
  ASSERT_NO_FATAL_FAILURE(LogInLocally("Tester"));
  ConsoleDoor& door = *door_;
  EXPECT_EQ(door.WaitForText("[9] Quit"), 4);
  // Row 25, the status bar: the caller's name, the door's name in CP437
  // (the small dots are U+00B7), the minutes left, in the bar's colours.
  EXPECT_EQ(door.WaitForText("[user] Tester"), 24) << door.Row(24);
  EXPECT_NE(door.Row(24).find("[time] 999"), std::string::npos) << door.Row(24);
  EXPECT_EQ(door.Attribute(0, 24) >> 4, 1) << "blue background";
  // The menu's "[1]": white brackets, a green digit.
  EXPECT_EQ(door.Row(0).substr(0, 3), "[1]");
  EXPECT_EQ(door.Attribute(0, 0), 15);
  EXPECT_EQ(door.Attribute(1, 0), 10);
  door.TypeText("9");
  EXPECT_EQ(door.Wait(), 0);
}

TEST_F(WindowsConsole, AltZShowsTheSysopKeysInPlaceOfTheStatusBar) {
  ASSERT_NO_FATAL_FAILURE(LogInLocally(""));
  ConsoleDoor& door = *door_;
  ASSERT_EQ(door.WaitForText("[user] SysOp"), 24) << door.Row(24);
  const std::string bar = door.Row(24);
  // Alt with the key's own character, as Windows reports it.
  door.Type({Key{L'z', kScanZ, LEFT_ALT_PRESSED}});
  const std::int64_t deadline = platform::MonotonicMs() + kWaitMs;
  while (door.Row(24) == bar && platform::MonotonicMs() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(door.Row(24), bar);
  EXPECT_NE(door.Row(24).find("alt-"), std::string::npos) << door.Row(24);
  door.Type({Key{L'z', kScanZ, LEFT_ALT_PRESSED}});
  EXPECT_EQ(door.WaitForText("[user] SysOp"), 24) << door.Row(24);
  door.TypeText("9");
  EXPECT_EQ(door.Wait(), 0);
}

// Ctrl-C at the console takes the path of SIGINT: the exit procedures run
// and the door ends with 130.  (Ctrl-Break, 143, cannot be sent under Wine,
// whose pseudo-consoles refuse it.)
// The call log names the console event that ended the door.
TEST_F(WindowsConsole, CtrlCEndsTheDoorAsSigintDoes) {
  ASSERT_NO_FATAL_FAILURE(LogInLocally("", L"/L /Gcalls.log"));
  ConsoleDoor& door = *door_;
  ASSERT_EQ(door.WaitForText("[9] Quit"), 4);
  // Typed, as the sysop types it: the console turns it into its control
  // event for every process on it (this one ignores it).
  door.Type({Key{L'\x03', kScanC, LEFT_CTRL_PRESSED}});
  EXPECT_EQ(door.Wait(), 130);
  std::ifstream in(install_.Dir() / "calls.log");
  std::string line;
  std::getline(in, line);
  EXPECT_NE(line.find(" node 1 local \"SysOp\" 0 min exit 130: signal CTRL_C_EVENT"),
            std::string::npos)
      << line;
}

// A telnet caller handed over in door32.sys while the sysop watches: the
// caller's screen mirrored in the console, the sysop's alt-K sending the
// caller back to the board.
TEST_F(WindowsConsole, SysopKickOnATelnetLine) {
  SocketEnd caller;
  SocketEnd board;
  ConnectOnLoopback(caller, board);
  ASSERT_TRUE(board.Handle().Valid());
  const std::string handle =
      std::to_string(platform::LineHandleNumber(platform::AsLine(board.Handle())));
  install_.WriteFile("node1/door32.sys", "2\n" + handle +
                                             "\n38400\nThe Test BBS 1.0\n1\nTest Caller\n"
                                             "Test Caller\n100\n60\n1\n1\n");
  ConsoleDoor door(L"/N1", install_, board.Handle());
  ASSERT_TRUE(door.Running());
  EXPECT_NE(caller.ReadUntil(expected::kMenuEnd).find(expected::kMenu), std::string::npos);
  EXPECT_EQ(door.WaitForText("[9] Quit"), 4);
  EXPECT_EQ(door.WaitForText("[user] Test Caller"), 24) << door.Row(24);
  door.Type({Key{L'k', kScanK, LEFT_ALT_PRESSED}});
  EXPECT_EQ(caller.ReadUntil(expected::kKickFromMenu), expected::kKickFromMenu);
  EXPECT_EQ(door.Wait(), 69);
}

}  // namespace
