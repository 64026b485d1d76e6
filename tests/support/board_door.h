#pragma once
// The built door started the way a board on this machine starts it for a
// telnet caller, written with the platform's own calls so it runs wherever
// the door does (Windows and POSIX alike): the door installed in a
// directory of its own with ansi.cfg beside it, door32.sys naming the
// board's end of the caller's connection, the door started with that socket
// inherited and nothing else, no console (its output into a file).  The
// test plays the board, which keeps its end of the connection, and the
// caller.
//
//   BoardDoor door;
//   door.Caller().ReadUntil(expected::kMenuEnd);
//   door.Caller().Send("9");
//   EXPECT_EQ(door.Wait(), 0);
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/handle.h"

// One end of a TCP connection, read with bounded waits.
class SocketEnd {
 public:
  SocketEnd() = default;
  explicit SocketEnd(platform::SocketHandle socket) : socket_(socket) {}
  ~SocketEnd();
  SocketEnd(const SocketEnd&) = delete;
  SocketEnd& operator=(const SocketEnd&) = delete;

  platform::SocketHandle Handle() const { return socket_; }
  // From now on this end is `socket` (the one before is closed).
  void Adopt(platform::SocketHandle socket);
  bool Send(const std::string& bytes);
  // Reads until what arrived holds `needle` or `ms` passed; returns what
  // arrived up to and including the needle (all of it when it never came).
  // Bytes after the needle stay for the next read.
  std::string ReadUntil(const std::string& needle, int ms = 30000);
  // Reads until `count` bytes arrived or `ms` passed; returns up to `count`
  // of them.  Bytes after them stay for the next read.
  std::string Read(std::size_t count, int ms = 30000);
  // Reads until the other end closed or `ms` passed; true when it closed.
  bool WaitClosed(int ms = 30000);
  void Close();

 private:
  // One wait and one receive into pending_; false when nothing came.
  bool Pull(int ms);
  platform::SocketHandle socket_;
  std::string pending_;
  bool closed_ = false;
};

// A TCP connection on 127.0.0.1 made with the platform's own calls: the
// caller's end and the board's (both invalid when it could not be made
// within 30 seconds).
void ConnectOnLoopback(SocketEnd& caller, SocketEnd& board);

// A private copy of a built program of this tree, in a directory of its
// own that is removed again with everything in it.
class ProgramCopy {
 public:
  // `name` without the platform's suffix ("ansi", "doorserve").
  explicit ProgramCopy(const std::string& name);
  ~ProgramCopy();
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  std::filesystem::path Program() const { return program_; }
  void WriteFile(const std::string& relative, const std::string& bytes) const;

 private:
  std::filesystem::path dir_;
  std::filesystem::path program_;
};

struct BoardDoorSetup {
  int minutes = 60;  // door32.sys time limit
  // The handle door32.sys names: -2 is the board's end of the connection.
  std::int64_t handle = -2;
  bool writeConfig = true;    // ansi.cfg beside the door
  bool writeDropFile = true;  // door32.sys in the node directory
  // The node directory, below the door's own.
  std::string node = "node1";
  // /P names it as a path of any length is named (on Windows "\\?\" and the
  // whole path) and without a separator at its end; else as it is, with one.
  bool longPath = false;
};

class BoardDoor {
 public:
  explicit BoardDoor(const BoardDoorSetup& setup = {});
  // A door still running is hung up on, then waited for.
  ~BoardDoor();
  BoardDoor(const BoardDoor&) = delete;
  BoardDoor& operator=(const BoardDoor&) = delete;

  bool Started() const { return door_.Valid(); }
  SocketEnd& Caller() { return caller_; }
  SocketEnd& Board() { return board_; }
  // The door's exit code once it has ended, waiting at most `ms`.
  std::optional<int> Wait(int ms = 30000);
  // What the door wrote to its standard output and error.
  std::string Output() const;

 private:
  ProgramCopy install_;
  SocketEnd caller_;
  SocketEnd board_;
  platform::ProcessHandle door_;
  std::optional<int> exitCode_;
};

// The contents of a file ("" when it cannot be read).
std::string ReadWholeFile(const std::filesystem::path& path);
