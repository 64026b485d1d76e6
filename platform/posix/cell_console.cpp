// POSIX terminals are byte streams (terminal.h): there is no cell console.
#include "platform/cell_console.h"

namespace platform {

bool CellConsoleOpen() { return false; }

void CellConsoleStartPicture() {}

bool CellConsoleDraw(const CellConsoleCell*, int, int, const CellConsoleCursor&, bool) {
  return false;
}

bool CellConsoleReadKeys(std::vector<ConsoleKey>&) { return false; }

WaitHandle CellConsoleInputWaitable() { return WaitHandle(); }

void CellConsoleClose(int, int) {}

}  // namespace platform
