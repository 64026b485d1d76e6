// The Windows console as a grid of cells: WriteConsoleOutputW for the
// picture, ReadConsoleInputW for the keys (which carry the PC scan codes the
// door's key handling wants).  A PC attribute byte is a console attribute
// already (the same colour bits), but for bit 7: blink on a PC, a bright
// background in a console; it is left out.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/cell_console.h"
#include "platform/win32/console_restore.h"
#include "platform/win32/native.h"

namespace platform {
namespace {

constexpr WORD kAttributeBits = 0x7F;
// Input records taken per read.
constexpr DWORD kRecordsPerRead = 64;

struct Console {
  HANDLE in = nullptr;
  HANDLE out = nullptr;
  bool ownIn = false;   // opened here (CONIN$), closed again
  bool ownOut = false;  // opened here (CONOUT$)
  DWORD inMode = 0;
  CONSOLE_CURSOR_INFO cursorInfo{};
  COORD origin{0, 0};
  COORD size{0, 0};
  int drawnRows = 0;
  bool open = false;
  // The cursor as last put, so an unchanged one costs no call.
  CellConsoleCursor shown{-1, -1, false, -1};
};
Console g_console;

bool IsConsoleInput(HANDLE h) {
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

bool IsConsoleOutput(HANDLE h) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(h, &info);
}

HANDLE OpenConsoleFile(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

void CloseOwned() {
  if (g_console.ownIn && g_console.in != INVALID_HANDLE_VALUE) CloseHandle(g_console.in);
  if (g_console.ownOut && g_console.out != INVALID_HANDLE_VALUE) CloseHandle(g_console.out);
  g_console = Console{};
}

}  // namespace

bool CellConsoleOpen() {
  if (g_console.open) return true;
  g_console.in = GetStdHandle(STD_INPUT_HANDLE);
  if (!IsConsoleInput(g_console.in)) {
    g_console.in = OpenConsoleFile(L"CONIN$");
    g_console.ownIn = true;
  }
  g_console.out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!IsConsoleOutput(g_console.out)) {
    g_console.out = OpenConsoleFile(L"CONOUT$");
    g_console.ownOut = true;
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!IsConsoleInput(g_console.in) || !GetConsoleScreenBufferInfo(g_console.out, &info)) {
    CloseOwned();
    return false;
  }
  GetConsoleMode(g_console.in, &g_console.inMode);
  GetConsoleCursorInfo(g_console.out, &g_console.cursorInfo);
  g_console.origin = COORD{info.srWindow.Left, info.srWindow.Top};
  g_console.size = info.dwSize;
  // Single keys; Ctrl-C still raises its control event.  No mouse
  // selection either: quick edit would stop the door's output while the
  // sysop marks text.
  DWORD mode = g_console.inMode | ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS;
  mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                              ENABLE_WINDOW_INPUT | ENABLE_QUICK_EDIT_MODE |
                              ENABLE_VIRTUAL_TERMINAL_INPUT);
  SetConsoleMode(g_console.in, mode);
  g_console.open = true;
  return true;
}

bool CellConsoleDraw(const CellConsoleCell* cells, int columns, int rows,
                     const CellConsoleCursor& cursor, bool bell) {
  if (!g_console.open || columns <= 0 || rows <= 0) return false;
  if (bell) {
    DWORD wrote = 0;
    WriteConsoleW(g_console.out, L"\a", 1, &wrote, nullptr);
  }
  std::vector<CHAR_INFO> buffer(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    buffer[i].Char.UnicodeChar = static_cast<wchar_t>(cells[i].glyph);
    buffer[i].Attributes = static_cast<WORD>(cells[i].attr & kAttributeBits);
  }
  SMALL_RECT region{g_console.origin.X, g_console.origin.Y,
                    static_cast<SHORT>(g_console.origin.X + columns - 1),
                    static_cast<SHORT>(g_console.origin.Y + rows - 1)};
  if (!WriteConsoleOutputW(g_console.out, buffer.data(),
                           COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)},
                           COORD{0, 0}, &region)) {
    return false;
  }
  const CellConsoleCursor& was = g_console.shown;
  if (cursor.visible != was.visible || cursor.percent != was.percent) {
    CONSOLE_CURSOR_INFO info{};
    info.dwSize = static_cast<DWORD>(std::clamp(cursor.percent, 1, 100));
    info.bVisible = cursor.visible ? TRUE : FALSE;
    SetConsoleCursorInfo(g_console.out, &info);
  }
  if (cursor.column0 != was.column0 || cursor.row0 != was.row0) {
    SetConsoleCursorPosition(g_console.out,
                             COORD{static_cast<SHORT>(g_console.origin.X + cursor.column0),
                                   static_cast<SHORT>(g_console.origin.Y + cursor.row0)});
  }
  g_console.shown = cursor;
  g_console.drawnRows = rows;
  return true;
}

bool CellConsoleReadKeys(std::vector<ConsoleKey>& keys) {
  if (!g_console.open) return false;
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(g_console.in, &waiting)) return false;
    if (waiting == 0) return true;
    INPUT_RECORD records[kRecordsPerRead];
    DWORD got = 0;
    if (!ReadConsoleInputW(g_console.in, records, std::min(waiting, kRecordsPerRead), &got)) {
      return false;
    }
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
      if (!k.bKeyDown) continue;
      ConsoleKey key;
      key.character = static_cast<char16_t>(k.uChar.UnicodeChar);
      key.scanCode = static_cast<std::uint8_t>(k.wVirtualScanCode);
      const DWORD state = k.dwControlKeyState;
      key.ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
      // AltGr arrives as right Alt with left Ctrl: a character, not Alt.
      key.alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0 && !key.ctrl;
      key.shift = (state & SHIFT_PRESSED) != 0;
      for (WORD r = 0; r < std::max<WORD>(k.wRepeatCount, 1); ++r) keys.push_back(key);
    }
  }
}

WaitHandle CellConsoleInputWaitable() {
  return g_console.open ? WaitHandleOf(g_console.in) : WaitHandle();
}

void CellConsoleClose() {
  if (!g_console.open) return;
  SetConsoleMode(g_console.in, g_console.inMode);
  SetConsoleCursorInfo(g_console.out, &g_console.cursorInfo);
  // The shell goes on below the picture.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(g_console.out, &info)) {
    const SHORT below = static_cast<SHORT>(g_console.origin.Y + g_console.drawnRows);
    const SHORT last = static_cast<SHORT>(info.dwSize.Y - 1);
    SetConsoleCursorPosition(g_console.out, COORD{0, std::min(below, last)});
    if (below > last) {
      DWORD wrote = 0;
      WriteConsoleW(g_console.out, L"\n", 1, &wrote, nullptr);
    }
  }
  CloseOwned();
}

void CellConsoleEmergencyRestore() {
  if (g_console.open) SetConsoleMode(g_console.in, g_console.inMode);
}

}  // namespace platform
