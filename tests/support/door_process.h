#pragma once
// The built door started as a board starts it: installed in a directory of
// its own with an ansi.cfg beside it, handed a drop file, an inherited
// socket or standard input/output, and a pseudo-terminal as the sysop's
// console when a test wants one.
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// What a person sees on a terminal of `columns` x `rows` after `bytes`, as
// a real terminal emulator (pyte) renders it.
struct TerminalPicture {
  std::vector<std::string> rows;     // text of each row, trailing blanks cut
  std::vector<std::string> colours;  // per row, 2 characters a cell (see render_screen.py)
  int cursorColumn = 0;              // 0-based
  int cursorRow = 0;
  bool ok = false;  // the emulator ran
  // Foreground code of a cell (0-based): '0'-'7' dark, '8'-'f' bright, '.' default.
  char Foreground(int column, int row) const { return Colour(column, row, 0); }
  char Background(int column, int row) const { return Colour(column, row, 1); }
  char Colour(int column, int row, int which) const {
    return colours[static_cast<std::size_t>(row)][static_cast<std::size_t>(column * 2 + which)];
  }
  bool Shows(const std::string& text) const;
};
TerminalPicture RenderTerminal(const std::string& bytes, int columns, int rows);

// How a test starts the door.
struct DoorStart {
  DoorStart(std::vector<std::string> arguments = {}) : args(std::move(arguments)) {}
  std::vector<std::string> args;
  std::string cwd;     // start directory; the install's by default
  bool pty = false;    // the sysop's console is a pseudo-terminal
  int inheritFd = -1;  // a descriptor the door inherits under the same number
  int stdinFd = -1;    // standard input (default /dev/null, or the pty)
  int stdoutFd = -1;   // standard output (default a pipe that is drained, or the pty)
  int ptyRows = 30;
  int ptyColumns = 100;
};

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
  // The exit status once the door has ended, waiting at most `ms`.
  std::optional<int> Wait(int ms);
  void Signal(int sig) const;

  // The sysop's console (pty runs only).
  int PtyFd() const { return pty_; }
  void TypeOnConsole(const std::string& keys) const;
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
  int rows_ = 30;
  int columns_ = 100;
  int pid_ = -1;
  std::chrono::steady_clock::time_point started_;
  int pty_ = -1;
  int err_ = -1;
  int out_ = -1;
  std::string console_;
  std::string stderr_;
  std::optional<int> status_;
  std::mutex mutex_;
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

// Terminal mode of a pty as `stty -g` would print it, for comparisons.
std::string TerminalModeOf(int fd);
