#pragma once
// The built door on a telnet socket handed over in door32.sys, the way
// Linux boards run doors: the test plays both the board (which keeps its
// end of the connection) and the caller.
#include <memory>
#include <string>
#include <vector>

#include "support/door_process.h"

struct TelnetDoorSetup {
  int minutes = 60;     // door32.sys time limit
  bool pty = false;     // the sysop's console is a pseudo-terminal
  int bufferBytes = 0;  // > 0: small socket buffers, so back-pressure comes soon
  int handle = -2;      // the handle door32.sys names; -2: the board's end
  // TCP_NODELAY as the board leaves it on its end before the door starts.
  bool boardNoDelay = false;
  // TCP_NODELAY on the caller's end, as telnet clients often set it.
  bool callerNoDelay = false;
  std::string binary{};                  // the door to run; the one this build made when empty
  std::string minutesLine{};             // door32.sys line 9 as written; "" for `minutes`
  std::vector<std::string> arguments{};  // after /N1
};

class TelnetDoor {
 public:
  explicit TelnetDoor(const TelnetDoorSetup& setup = {});
  ~TelnetDoor();
  TelnetDoor(const TelnetDoor&) = delete;
  TelnetDoor& operator=(const TelnetDoor&) = delete;

  int Caller() const { return caller_; }
  int Board() const { return board_; }
  DoorProcess& Process() { return *process_; }
  // The bytes up to and including the end of the first menu.
  std::string ReadToMenu();
  bool ReachesMenu();
  // The caller hangs up: a plain close, or a reset (no lingering, RST).
  void HangUp(bool reset = false);
  // Once the door has ended: what reached the caller that was not read yet
  // (see ReadRestAfterExit).
  std::string RestAfterExit();
  // Reads everything the caller gets while the door runs and ends (see
  // ReadUntilExit).
  std::string ReadUntilExit();

 private:
  DoorInstall install_;
  int board_ = -1;
  int caller_ = -1;
  std::unique_ptr<DoorProcess> process_;
};

// How many times a caller must ask for the first screen and leave it ("1x")
// for the door's output to be far more (three times) than its send queue,
// the writer's block and small socket buffers hold together: a caller who
// reads none of it leaves the door stuck long before the last key.
int CyclesPastEveryBuffer();

// Waits (at most `ms`) until door `pid`, writing to a caller who reads
// nothing on `callerFd`, is stuck on its full line: what waits unread at
// the caller stays the same while the door's main thread (the one that
// makes the output) is found asleep, not running or waiting to run.  False
// when the deadline came first.
bool WaitUntilStuck(int pid, int callerFd, int ms);

// After the door has ended: the board writes a marker on its end of the
// connection (the socket it shared with the door), so everything that
// arrives before the marker is what the door sent.  Returns those bytes;
// a test failure when the marker never comes within `ms`.
std::string ReadRestAfterExit(int callerFd, int boardFd, int ms);
// Reads at the caller while the door runs, until the door has ended and
// the rest has arrived (as ReadRestAfterExit), or `ms` passed.
std::string ReadUntilExit(DoorProcess& door, int callerFd, int boardFd, int ms);
