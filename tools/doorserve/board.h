#pragma once
// doorserve's board: one loop that accepts callers, gives each a node
// (nodes.h) and logs the call's first line, settles telnet options with each
// (unless --raw), writes each caller a door32.sys in its node directory and
// starts the door on the socket, and, when a door ends, writes the call's
// last line (with the outcome the door gave in its call log) and closes
// the connection.  Every caller is served at once: nothing waits on one
// caller while others call.  A caller past --max-callers, or one for whom
// no node is free, is told "all nodes are busy, try again later" and let go.
//
// Only one door at a time gets this terminal as its console (when doorserve
// runs on one); the others run headless.  While a door has the terminal,
// log lines that would be written to it wait until that door has ended, so
// they never cut into its picture.
//
// SIGINT, SIGTERM or SIGHUP stop the board: it stops accepting, asks every
// door to end (SIGTERM: each runs its own clean-up, the caller's last output
// sent), waits for them, and ends.  A door still running after a while
// loses its connection (its carrier-loss path), and after a while more is
// killed; a second signal takes the next step at once.  No door outlives
// the board: should doorserve itself be killed, each door gets the
// parent-death signal (SIGHUP) and ends on its own.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "tools/doorserve/negotiation.h"
#include "tools/doorserve/nodes.h"
#include "tools/doorserve/options.h"

class Board {
 public:
  Board(const ServeOptions& options, NodeDirectories& nodes);
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  // Starts listening; false (with a message on standard error) when it
  // cannot.
  bool Listen();
  int Port() const { return port_; }

  // Serves until a signal stops the board (then 0) or, with --once, until
  // the one call has ended (then the door's exit code, 1 when none ran).
  int Run();

 private:
  enum class Phase { Negotiating, Running, Lingering };
  struct Call {
    NodeClaim claim;  // node 0: a caller turned away
    platform::SocketHandle connection;
    std::string caller;
    std::string started;
    std::int64_t startMs = 0;
    Phase phase = Phase::Negotiating;
    Negotiation negotiation;
    std::int64_t quietUntil = 0;      // negotiating: the client has said all
    std::int64_t negotiateUntil = 0;  // negotiating: in any case
    std::int64_t lingerUntil = 0;     // lingering
    platform::ProcessHandle door;
    bool console = false;
    int exitCode = 0;
    std::string outcome;  // the door's own words for how the call ended
    bool doorRan = false;
    std::string instead;  // no door ran: why
  };

  void AcceptCallers(std::int64_t now);
  void TurnAway(Call& call, const std::string& why, bool busy);
  void Negotiate(Call& call, std::int64_t now);
  void StartDoor(Call& call, std::int64_t now);
  void ReapDoors(std::int64_t now);
  void EndCall(Call& call, std::int64_t now);
  void Linger(Call& call);
  void Stop(int signal, std::int64_t now);
  void Escalate(std::int64_t now);
  void Log(const std::string& line);
  int CallersIn() const;
  std::filesystem::path DoorCallLog(const Call& call) const;
  std::int64_t NextDeadline(std::int64_t now) const;

  ServeOptions options_;
  NodeDirectories& nodes_;
  // The door is handed a call log of its own (/G) unless --door-args names one.
  bool doorCallLog_ = true;
  platform::SocketHandle listener_;
  int port_ = 0;
  // Accepting paused until then (the process ran out of descriptors).
  std::int64_t acceptPausedUntil_ = 0;
  std::vector<std::unique_ptr<Call>> calls_;
  // This terminal can be a door's console, and whether one has it now.
  bool consoleAvailable_ = false;
  bool consoleTaken_ = false;
  // Log lines are held while a door draws on the terminal they would go to.
  bool logOnConsole_ = false;
  std::vector<std::string> heldLog_;
  int callsServed_ = 0;
  int lastExitCode_ = 1;
  // Stopping: 0 not, 1 doors asked to end, 2 connections shut, 3 doors killed.
  int stopStep_ = 0;
  std::int64_t stopStepUntil_ = 0;
};
