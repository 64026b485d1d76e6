// The first program on a test's pseudo-console (win32/console_program.h):
// it reads nothing and waits until the test that started it has ended (its
// process number is the one argument), or until it is ended itself.  The
// test attaches to the console through it and then starts the program
// under test on that console with the console's own standard handles, as
// a program started in a console window has them.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const auto parent = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, parent);
  if (process == nullptr) return 1;
  WaitForSingleObject(process, INFINITE);
  return 0;
}
