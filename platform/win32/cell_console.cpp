// The Windows console as a grid of cells: WriteConsoleOutputW for the
// picture, ReadConsoleInputW for the keys (which carry the PC scan codes the
// door's key handling wants).  A PC attribute byte is a console attribute
// already (the same colour bits), but for bit 7: blink on a PC, a bright
// background in a console; it is left out.
//
// The picture stands at the top left of the console's window as it was
// when the picture was started (CellConsoleStartPicture); a console whose
// buffer is larger than its window (a classic console window with lines to
// scroll back) keeps it there while the sysop scrolls.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/cell_console.h"
#include "platform/win32/console_shared.h"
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
  WORD blank = 7;  // the console's own colours, for what the picture leaves blank
  COORD origin{0, 0};
  SMALL_RECT drawn{0, 0, -1, -1};  // where the cells drawn last stand, in the buffer
  bool open = false;
  // The cursor as last put, so an unchanged one costs no call.
  CellConsoleCursor shown{-1, -1, false, -1};
};
Console g_console;
std::atomic<bool> g_sizeEvent{false};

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

// Blanks `region` of the buffer (nothing when it is empty) in the console's
// own colours.
void BlankRegion(const SMALL_RECT& region) {
  const int columns = region.Right - region.Left + 1;
  const int rows = region.Bottom - region.Top + 1;
  if (columns <= 0 || rows <= 0) return;
  CHAR_INFO blank{};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = g_console.blank;
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows),
                               blank);
  SMALL_RECT written = region;
  WriteConsoleOutputW(g_console.out, cells.data(),
                      COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)}, COORD{0, 0},
                      &written);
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
  g_console.blank = info.wAttributes;
  // Single keys; Ctrl-C still raises its control event; a change of the
  // buffer's size comes as an input record.  No mouse selection: quick
  // edit would stop the door's output while the sysop marks text.
  DWORD mode =
      g_console.inMode | ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
  mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                              ENABLE_QUICK_EDIT_MODE | ENABLE_VIRTUAL_TERMINAL_INPUT);
  SetConsoleMode(g_console.in, mode);
  g_console.open = true;
  return true;
}

void CellConsoleStartPicture() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!g_console.open || !GetConsoleScreenBufferInfo(g_console.out, &info)) return;
  // The window, and what the last picture left outside it (the buffer's
  // rows below a window made shorter).
  BlankRegion(info.srWindow);
  BlankRegion(g_console.drawn);
  g_console.origin = COORD{info.srWindow.Left, info.srWindow.Top};
  g_console.drawn = SMALL_RECT{0, 0, -1, -1};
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
  g_console.drawn = region;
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
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) NoteConsoleSizeEvent();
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

void CellConsoleClose(int promptRow0, int removeRow0) {
  if (!g_console.open) return;
  SetConsoleMode(g_console.in, g_console.inMode);
  SetConsoleCursorInfo(g_console.out, &g_console.cursorInfo);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(g_console.out, &info)) {
    const SMALL_RECT window = info.srWindow;
    if (removeRow0 >= 0 && g_console.origin.Y + removeRow0 < window.Bottom) {
      // The rows below the removed one move up one; the last row of the
      // window comes free.
      const SMALL_RECT below{window.Left, static_cast<SHORT>(g_console.origin.Y + removeRow0 + 1),
                             window.Right, window.Bottom};
      CHAR_INFO blank{};
      blank.Char.UnicodeChar = L' ';
      blank.Attributes = g_console.blank;
      ScrollConsoleScreenBufferW(g_console.out, &below, nullptr,
                                 COORD{window.Left, static_cast<SHORT>(below.Top - 1)}, &blank);
    }
    // The shell goes on below the picture.
    const int prompt = g_console.origin.Y + std::max(promptRow0, 0);
    const SHORT last = static_cast<SHORT>(info.dwSize.Y - 1);
    SetConsoleCursorPosition(g_console.out,
                             COORD{0, static_cast<SHORT>(std::min<int>(prompt, last))});
    if (prompt > last) {
      DWORD wrote = 0;
      WriteConsoleW(g_console.out, L"\n", 1, &wrote, nullptr);
    }
  }
  CloseOwned();
}

void CellConsoleEmergencyRestore() {
  if (g_console.open) SetConsoleMode(g_console.in, g_console.inMode);
}

HANDLE CellConsoleOutput() { return g_console.open ? g_console.out : nullptr; }

void NoteConsoleSizeEvent() { g_sizeEvent.store(true, std::memory_order_relaxed); }

bool TakeConsoleSizeEvent() { return g_sizeEvent.exchange(false, std::memory_order_relaxed); }

}  // namespace platform
