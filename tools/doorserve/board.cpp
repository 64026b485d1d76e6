#include "tools/doorserve/board.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/clock.h"
#include "platform/error_text.h"
#include "platform/process.h"
#include "platform/socket.h"
#include "platform/spawn.h"
#include "platform/terminal.h"
#include "tools/doorserve/call_log.h"
#include "tools/doorserve/door_outcome.h"

namespace fs = std::filesystem;

namespace {

// The login negotiation ends after this much quiet from the client, and in
// any case after the longer bound, so a silent or chatty client cannot hold
// the door back.  Each caller's negotiation runs beside every other's.
constexpr int kNegotiationQuietMs = 300;
constexpr int kNegotiationMaxMs = 2000;
// How much of the client's opening is looked at in one go.
constexpr int kPeekBytes = 512;
// After the door has ended: how long the caller may still send before the
// connection is closed (closing with unread bytes would reset it and could
// lose the door's last output).
constexpr int kLingerMs = 500;
// Out of descriptors: accepting rests this long instead of spinning on a
// listener that stays ready.
constexpr int kAcceptPauseMs = 200;
// Stopping: how long the doors get to end on their own (a door sends its
// caller what it queued for up to 5 seconds), then how long after their
// connections were shut before they are killed.
constexpr int kStopGraceMs = 10000;
constexpr int kCutOffMs = 5000;
// What a caller past the cap is told before the connection closes.
constexpr char kBusyLine[] = "all nodes are busy, try again later\r\n";
// The door's call log holds one line per call; more than this is not its.
constexpr std::size_t kDoorCallLogMax = 64 * 1024;

std::string ClockText() {
  const platform::ClockReading t = platform::LocalTimeNow();
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return text;
}

bool WriteDoor32(const fs::path& dir, platform::LineHandle handle, int node, int minutes) {
  std::ofstream out(dir / "door32.sys", std::ios::binary | std::ios::trunc);
  out << "2\n"                                       // comm type: telnet
      << platform::LineHandleNumber(handle) << "\n"  // the inherited socket
      << "38400\n"                                   // baud
      << "doorserve\n"                               // board software
      << "1\n"                                       // user record
      << "Test Caller\n"                             // real name
      << "Test Caller\n"                             // handle
      << "100\n"                                     // security level
      << minutes << "\n"                             // minutes left
      << "1\n"                                       // emulation: ANSI
      << node << "\n";                               // node number
  return static_cast<bool>(out);
}

// Whether the door's parameters name a call log of their own (/G, -G).
bool NamesCallLog(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) {
    return a.size() >= 2 && (a[0] == '/' || a[0] == '-') && (a[1] == 'G' || a[1] == 'g');
  });
}

// The end of a file, at most `most` bytes of it; empty when there is none.
std::string FileTail(const fs::path& path, std::size_t most) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  const std::streamoff from =
      size > static_cast<std::streamoff>(most) ? size - static_cast<std::streamoff>(most) : 0;
  in.seekg(from);
  std::string text(static_cast<std::size_t>(size - from), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

}  // namespace

Board::Board(const ServeOptions& options, NodeDirectories& nodes)
    : options_(options), nodes_(nodes), doorCallLog_(!NamesCallLog(options.doorArgs)) {
  // A door may use this terminal only when doorserve has one and no log
  // file takes the doors' output.
  consoleAvailable_ = options_.doorLog.empty() && platform::TerminalIsInteractive();
  logOnConsole_ = consoleAvailable_ && platform::StdErrIsTerminal();
  // Before the first door starts, so that no end is missed.
  platform::ChildEndedWaitable();
}

Board::~Board() {
  if (listener_.Valid()) platform::SocketClose(listener_);
  for (const auto& call : calls_) {
    platform::SocketClose(call->connection);
    nodes_.Release(call->claim);
  }
}

bool Board::Listen() {
  int error = 0;
  listener_ = platform::ListenTcp(options_.bind, options_.port, &port_, &error);
  if (!listener_.Valid()) {
    platform::WriteStdErr("doorserve: cannot listen on " + options_.bind + ":" +
                          std::to_string(options_.port) + ": " + platform::ErrorMessage(error) +
                          "\n");
    return false;
  }
  return true;
}

void Board::Log(const std::string& line) {
  if (logOnConsole_ && consoleTaken_) {
    heldLog_.push_back(line);
    return;
  }
  platform::WriteStdErr(line);
}

// The callers on a node now: those whose door has ended and who are only
// being let go count no more.
int Board::CallersIn() const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [](const auto& call) {
    return call->phase != Phase::Lingering;
  }));
}

fs::path Board::DoorCallLog(const Call& call) const { return call.claim.dir / "call.log"; }

int Board::Run() {
  std::vector<platform::SocketWatch> watches;
  std::vector<Call*> watched;  // the call behind each watch, null for the others
  for (;;) {
    if (stopStep_ > 0 && calls_.empty()) return 0;
    if (options_.once && callsServed_ > 0 && calls_.empty()) return lastExitCode_;

    std::int64_t now = platform::MonotonicMs();
    watches.clear();
    watched.clear();
    auto watch = [&](platform::SocketHandle socket, platform::WaitHandle handle, Call* call) {
      platform::SocketWatch w;
      w.socket = socket;
      w.handle = handle;
      watches.push_back(w);
      watched.push_back(call);
    };
    watch({}, platform::SignalWaitable(), nullptr);
    watch({}, platform::ChildEndedWaitable(), nullptr);
    const bool listening = listener_.Valid() && now >= acceptPausedUntil_;
    if (listening) watch(listener_, {}, nullptr);
    for (const auto& call : calls_) {
      if (call->phase != Phase::Running && call->connection.Valid()) {
        watch(call->connection, {}, call.get());
      }
    }
    const std::int64_t deadline = NextDeadline(now);
    const int timeout =
        deadline < 0 ? -1 : static_cast<int>(std::max<std::int64_t>(0, deadline - now));
    platform::WaitSockets(watches.data(), watches.size(), timeout);
    now = platform::MonotonicMs();

    if (watches[0].ready) {
      const int sig = platform::TakePendingSignal();
      if (sig != 0) Stop(sig, now);
    }
    if (watches[1].ready) platform::ResetChildEnded();
    ReapDoors(now);
    if (listening && watches[2].ready) AcceptCallers(now);
    for (std::size_t i = 0; i < watches.size(); ++i) {
      Call* call = watched[i];
      if (call == nullptr || !watches[i].ready || !call->connection.Valid()) continue;
      if (call->phase == Phase::Negotiating) {
        Negotiate(*call, now);
      } else if (call->phase == Phase::Lingering) {
        std::uint8_t sink[4096];
        const platform::IoResult r =
            platform::SocketReceive(call->connection, sink, static_cast<int>(sizeof sink));
        if (r.error != platform::IoError::WouldBlock && r.count == 0) {
          platform::SocketClose(call->connection);
          call->connection = {};
        }
      }
    }
    for (const auto& call : calls_) {
      if (!call->connection.Valid()) continue;
      if (call->phase == Phase::Negotiating &&
          (now >= call->quietUntil || now >= call->negotiateUntil)) {
        StartDoor(*call, now);
      } else if (call->phase == Phase::Lingering && now >= call->lingerUntil) {
        platform::SocketClose(call->connection);
        call->connection = {};
      }
    }
    if (stopStep_ > 0 && stopStep_ < 3 && now >= stopStepUntil_) Escalate(now);
    std::erase_if(calls_, [](const auto& call) {
      return call->phase == Phase::Lingering && !call->connection.Valid();
    });
  }
}

std::int64_t Board::NextDeadline(std::int64_t now) const {
  std::int64_t next = -1;
  auto consider = [&next](std::int64_t t) {
    if (next < 0 || t < next) next = t;
  };
  if (listener_.Valid() && acceptPausedUntil_ > now) consider(acceptPausedUntil_);
  if (stopStep_ > 0 && stopStep_ < 3) consider(stopStepUntil_);
  for (const auto& call : calls_) {
    if (!call->connection.Valid()) continue;
    if (call->phase == Phase::Negotiating) {
      consider(std::min(call->quietUntil, call->negotiateUntil));
    } else if (call->phase == Phase::Lingering) {
      consider(call->lingerUntil);
    }
  }
  return next;
}

void Board::AcceptCallers(std::int64_t now) {
  while (listener_.Valid()) {
    int error = 0;
    std::string caller;
    const platform::SocketHandle connection = platform::AcceptTcp(listener_, 0, &error, &caller);
    if (!connection.Valid()) {
      if (error == 0) return;  // none waiting
      // A caller that hung up while waiting to be accepted: take the next.
      if (platform::IoFailure(error).error == platform::IoError::Gone) continue;
      Log("doorserve: cannot accept a caller: " + platform::ErrorMessage(error) + "\n");
      acceptPausedUntil_ = now + kAcceptPauseMs;
      return;
    }
    auto call = std::make_unique<Call>();
    call->connection = connection;
    call->caller = caller;
    call->started = ClockText();
    call->startMs = now;
    const int in = CallersIn();
    if (in >= options_.maxCallers) {
      TurnAway(*call,
               "all nodes are busy (" + std::to_string(in) + " callers, --max-callers " +
                   std::to_string(options_.maxCallers) + ")",
               true);
      calls_.push_back(std::move(call));
      continue;
    }
    std::string why;
    call->claim = nodes_.Claim(
        [this](int node) {
          return std::any_of(calls_.begin(), calls_.end(),
                             [node](const auto& c) { return c->claim.node == node; });
        },
        &why);
    if (call->claim.node == 0) {
      const bool busy = why.empty();
      TurnAway(*call, busy ? "all nodes are busy (every node's door runs)" : why, busy);
      calls_.push_back(std::move(call));
      continue;
    }
    CallRecord record;
    record.node = call->claim.node;
    record.caller = call->caller;
    record.started = call->started;
    Log(CallStartLine(record));
    ++callsServed_;
    if (options_.once) {
      platform::SocketClose(listener_);
      listener_ = {};
    }
    Call& c = *call;
    calls_.push_back(std::move(call));
    if (options_.raw) {
      StartDoor(c, now);
    } else {
      const std::string offer = c.negotiation.Open();
      platform::SocketSendAll(c.connection, offer.data(), static_cast<int>(offer.size()), 0);
      c.quietUntil = now + kNegotiationQuietMs;
      c.negotiateUntil = now + kNegotiationMaxMs;
    }
  }
}

void Board::TurnAway(Call& call, const std::string& why, bool busy) {
  CallRecord record;
  record.caller = call.caller;
  record.started = call.started;
  Log(RefusedCallLine(record, why));
  if (busy) {
    platform::SocketSendAll(call.connection, kBusyLine, static_cast<int>(sizeof kBusyLine - 1), 0);
  }
  Linger(call);
}

void Board::Negotiate(Call& call, std::int64_t now) {
  std::uint8_t bytes[kPeekBytes];
  const platform::IoResult peeked = platform::SocketPeek(call.connection, bytes, kPeekBytes);
  if (peeked.error == platform::IoError::WouldBlock) return;
  if (peeked.count <= 0) {  // the caller is gone already
    call.instead = "the caller hung up before the door started";
    EndCall(call, now);
    return;
  }
  std::string answers;
  bool doorsTurn = false;
  const std::size_t taken =
      call.negotiation.Take(bytes, static_cast<std::size_t>(peeked.count), answers, &doorsTurn);
  if (taken > 0) platform::SocketReceive(call.connection, bytes, static_cast<int>(taken));
  if (!answers.empty()) {
    platform::SocketSendAll(call.connection, answers.data(), static_cast<int>(answers.size()), 0);
  }
  if (doorsTurn) {
    StartDoor(call, now);
  } else {
    call.quietUntil = now + kNegotiationQuietMs;
  }
}

void Board::StartDoor(Call& call, std::int64_t now) {
  const NodeClaim& claim = call.claim;
  if (!WriteDoor32(claim.dir, platform::AsLine(call.connection), claim.node, options_.minutes)) {
    call.instead = "cannot write " + (claim.dir / "door32.sys").string();
    EndCall(call, now);
    return;
  }
  call.console = consoleAvailable_ && !consoleTaken_;
  platform::SpawnRequest request;
  request.path = options_.door;
  request.args = {"/N" + std::to_string(claim.node), "/P" + claim.dir.string() + "/"};
  if (doorCallLog_) {
    // A log of the call's own, so that its one line is this call's.
    std::error_code ec;
    fs::remove(DoorCallLog(call), ec);
    request.args.push_back("/G" + DoorCallLog(call).string());
  }
  request.args.insert(request.args.end(), options_.doorArgs.begin(), options_.doorArgs.end());
  request.keepSocket = call.connection;
  request.keepLocks = nodes_.DoorLocks(claim);
  request.endWithParent = true;
  request.detached = !call.console;
  if (request.detached) request.outputPath = options_.doorLog;
  int error = 0;
  call.door = platform::SpawnProcess(request, &error);
  if (!call.door.Valid()) {
    call.console = false;
    call.instead = "cannot start " + options_.door + ": " + platform::ErrorMessage(error);
    EndCall(call, now);
    return;
  }
  if (call.console) consoleTaken_ = true;
  call.phase = Phase::Running;
}

void Board::ReapDoors(std::int64_t now) {
  int code = 0;
  for (platform::ProcessHandle door; (door = platform::WaitAnyProcess(false, &code)).Valid();) {
    for (const auto& call : calls_) {
      if (call->door != door || call->phase != Phase::Running) continue;
      call->doorRan = true;
      call->exitCode = code;
      if (doorCallLog_) {
        call->outcome = DoorOutcome(FileTail(DoorCallLog(*call), kDoorCallLogMax), code);
        std::error_code ec;
        fs::remove(DoorCallLog(*call), ec);
      }
      lastExitCode_ = code;
      EndCall(*call, now);
      break;
    }
  }
}

void Board::EndCall(Call& call, std::int64_t now) {
  const bool hadConsole = call.doorRan && call.console;
  if (hadConsole) consoleTaken_ = false;
  CallRecord record;
  record.node = call.claim.node;
  record.caller = call.caller;
  record.started = call.started;
  record.ms = now - call.startMs;
  record.doorRan = call.doorRan;
  record.exitCode = call.exitCode;
  record.outcome = call.outcome;
  record.console = call.console;
  record.instead = call.instead;
  if (hadConsole) {
    // The terminal is free again: what waited for it comes now, before
    // this call's end, in the order it happened.
    for (const std::string& line : heldLog_) platform::WriteStdErr(line);
    heldLog_.clear();
    heldLog_.shrink_to_fit();
  }
  Log(CallLogLine(record));
  nodes_.Release(call.claim);
  Linger(call);
}

void Board::Linger(Call& call) {
  call.phase = Phase::Lingering;
  call.lingerUntil = platform::MonotonicMs() + kLingerMs;
  platform::SocketShutdownSend(call.connection);
}

void Board::Stop(int signal, std::int64_t now) {
  if (stopStep_ > 0) {
    Escalate(now);
    return;
  }
  stopStep_ = 1;
  stopStepUntil_ = now + kStopGraceMs;
  if (listener_.Valid()) {
    platform::SocketClose(listener_);
    listener_ = {};
  }
  int doors = 0;
  for (const auto& call : calls_) {
    if (call->phase == Phase::Running) {
      ++doors;
      platform::StopProcess(call->door, false);
    }
  }
  Log("doorserve: " + platform::SignalName(signal) + ": no more callers; waiting for " +
      std::to_string(doors) + (doors == 1 ? " door" : " doors") + " to end\n");
  for (const auto& call : calls_) {
    if (call->phase != Phase::Negotiating) continue;
    call->instead = "the board stopped before the door started";
    EndCall(*call, now);
  }
}

void Board::Escalate(std::int64_t now) {
  if (stopStep_ >= 3) return;  // killed already: only their ends to collect
  ++stopStep_;
  stopStepUntil_ = now + kCutOffMs;
  int doors = 0;
  for (const auto& call : calls_) {
    if (call->phase != Phase::Running) continue;
    ++doors;
    if (stopStep_ == 2) {
      platform::SocketShutdown(call->connection);  // the door sees its caller gone
    } else {
      platform::StopProcess(call->door, true);
    }
  }
  if (doors > 0) {
    Log(std::string("doorserve: ") + (stopStep_ == 2 ? "cutting the connection of " : "killing ") +
        std::to_string(doors) + (doors == 1 ? " door" : " doors") + " still running\n");
  }
}
