#pragma once
// The built door started as a board starts it: installed in a directory of
// its own with an ansi.cfg beside it, handed a drop file, an inherited
// socket or standard input/output, and a pseudo-terminal as the sysop's
// console when a test wants one.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/screen_renderer.h"

// A private copy of the door (a hard link to the built binary) with files
// beside it; removed again with everything in it.
class DoorInstall {
 public:
  // `config` is written as ansi.cfg unless it is empty.  `binary` is the
  // door to install; the one this build made when empty.
  explicit DoorInstall(const std::string& config = "", const std::string& binary = "");
  ~DoorInstall();
  DoorInstall(const DoorInstall&) = delete;
  DoorInstall& operator=(const DoorInstall&) = delete;

  const std::string& Dir() const { return dir_; }  // ends in "/"
  std::string Binary() const { return dir_ + "ansi"; }
  // Write a file relative to Dir(); directories are made as needed.
  void WriteFile(const std::string& relative, const std::string& bytes) const;

 private:
  std::string dir_;
};

// How a test starts the door.
struct DoorStart {
  DoorStart(std::vector<std::string> arguments = {}) : args(std::move(arguments)) {}
  std::vector<std::string> args;
  std::string cwd;     // start directory; the install's by default
  bool pty = false;    // the sysop's console is a pseudo-terminal
  int inheritFd = -1;  // a descriptor the door inherits under the same number
  int stdinFd = -1;    // standard input (default /dev/null, or the pty)
  int stdoutFd = -1;   // standard output (default a pipe that is drained, or the pty)
  int stderrFd = -1;   // standard error (default a pipe that is drained: StdErr())
  int ptyRows = 30;
  int ptyColumns = 100;
  // Another program in the door's place (the board stand-in, a telnet
  // client), started the same way.
  std::string program;
  // Where the door's serial port names resolve (COM1 is ttyS0 there): a
  // directory of pseudo-terminals a test made.  By default a directory
  // that does not exist, so that no door a test starts, and no door that a
  // program a test starts starts, ever opens a real serial port.
  std::string serialDir;
};

// The door started on a pseudo-terminal of `columns` x `rows` as the
// sysop's console, with `args`.
inline DoorStart OnTerminal(std::vector<std::string> args, int columns = 80, int rows = 25) {
  DoorStart start(std::move(args));
  start.pty = true;
  start.ptyColumns = columns;
  start.ptyRows = rows;
  return start;
}

// A running door.  Exit status: the exit code, or -N when signal N ended it.
class DoorProcess {
 public:
  DoorProcess(const DoorInstall& install, const DoorStart& start);
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  int Pid() const { return pid_; }
  // The moment just before the door's process was made (the fork).
  std::chrono::steady_clock::time_point Started() const { return started_; }
  // The exit status once the door has ended and everything it wrote to its
  // terminal and standard error has been collected, waiting at most `ms`.
  std::optional<int> Wait(int ms);
  void Signal(int sig) const;

  // The sysop's console (pty runs only).
  int PtyFd() const { return pty_; }
  // The console's terminal mode as the door found it: taken before the
  // door started, so a door that is quick to make it raw cannot spoil it.
  const std::string& ModeBefore() const { return modeBefore_; }
  void TypeOnConsole(const std::string& keys) const;
  // The sysop drags the terminal window to `columns` x `rows`: the pty's
  // size changes (the door gets SIGWINCH) and the rendered picture follows
  // from this point of the stream on.
  void Resize(int columns, int rows);
  // Everything the door has written to its terminal so far (and more, for
  // up to `ms`).
  std::string ConsoleOutput(int ms = 0);
  // Read the terminal until its rendered picture shows `needle` on some row,
  // or `ms` passed.
  bool ConsoleShows(const std::string& needle, int ms);
  // The sysop's picture now, as a terminal emulator renders it.
  TerminalPicture ConsolePicture();

  // Standard error, collected until the door ended.
  std::string StdErr(int ms = 0);

 private:
  // Drains the door's terminal, standard error and standard output all the
  // time, so a door never blocks on a full pipe or terminal.
  void Drain();
  // Hands the renderer what the door wrote since the last look, with the
  // resizes where they happened; then the picture.
  TerminalPicture RenderNow();
  struct ResizeAt {
    std::size_t offset;  // console bytes before the resize
    int columns;
    int rows;
  };
  int rows_ = 30;  // the size now
  int columns_ = 100;
  int startRows_ = 30;  // the size the door started with
  int startColumns_ = 100;
  int pid_ = -1;
  std::chrono::steady_clock::time_point started_;
  int pty_ = -1;
  int err_ = -1;
  int out_ = -1;
  std::string modeBefore_;
  std::string console_;
  std::string stderr_;
  std::vector<ResizeAt> resizes_;
  std::size_t rendered_ = 0;  // console bytes the renderer has
  std::unique_ptr<ScreenRenderer> renderer_;
  bool ended_ = false;  // every stream the drainer watches has ended
  std::optional<int> status_;
  std::mutex mutex_;
  std::condition_variable more_;  // new output, or every stream ended
  std::atomic<bool> stop_{false};
  std::thread drainer_;
};

// Caller-side helpers on a descriptor.
std::string ReadFor(int fd, int ms);
// Read until `bytes` holds `needle` or `ms` passes; returns what was read.
std::string ReadUntil(int fd, const std::string& needle, int ms);
// Read until the peer closes or `ms` passes.  `closed` tells which.
std::string ReadUntilClosed(int fd, int ms, bool* closed);
void SendAll(int fd, const std::string& bytes);
void SendAll(int fd, const void* bytes, std::size_t size);
void CloseFd(int fd);

// The processes that run the program file at `path` (a test's own install
// of the door: only its doors count), and how many there are.
std::vector<int> ProcessesOf(const std::string& path);
int ProcessesRunning(const std::string& path);

// A pseudo-terminal of the test's own: {master, slave}, both close-on-exec;
// {-1, -1} on failure.
std::pair<int, int> OpenPseudoTerminal();

// Terminal mode of a pty as `stty -g` would print it, for comparisons.
std::string TerminalModeOf(int fd);
