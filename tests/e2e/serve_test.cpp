// The board stand-in (doorserve) with the built door, as a sysop runs it:
// real telnet clients on a pseudo-terminal, many callers at once, a log
// line when each call comes and when it ends, the terminal as one caller's
// console, a cap on callers, a clean stop on a signal or Ctrl-C, and a
// board killed outright: no door left behind either way.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/door_process.h"
#include "support/emulator.h"
#include "support/expected_bytes.h"
#include "support/telnet_peer.h"
#include "support/waiting.h"

namespace fs = std::filesystem;

namespace {

// Bounds a hang only: every wait below ends at its event.
constexpr int kHangMs = 60000;

using expected::kMenuEnd;

const std::string kFirstMenuRow = "[1] ANSI     Test Suite";

std::size_t Count(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

// Waits until `read()` holds `needle` at or after `from`; returns where it
// ends, or npos.
std::size_t WaitFor(const std::function<std::string()>& read, const std::string& needle,
                    std::size_t from = 0) {
  std::size_t at = std::string::npos;
  WaitUntil(
      [&] {
        const std::string text = read();
        at = from <= text.size() ? text.find(needle, from) : std::string::npos;
        return at != std::string::npos;
      },
      kHangMs);
  return at == std::string::npos ? at : at + needle.size();
}

// The mode of a pseudo-terminal as it is made, for comparing with one
// that a program has used and given back.
std::string FreshTerminalMode() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  grantpt(master);
  unlockpt(master);
  const std::string mode = TerminalModeOf(master);
  CloseFd(master);
  return mode;
}

// doorserve on a free port with the door installed for the test.
class Serve {
 public:
  struct Setup {
    std::vector<std::string> extra;  // more options
    bool terminal = false;           // doorserve runs on a pseudo-terminal (80 x 25)
    bool temporaryNodes = false;     // doorserve makes its own node directory
  };
  explicit Serve(const Setup& setup) : install_("4\nnode\nSysop Name\nTest Board\n") {
    DoorStart start({"--port", "0", "--door", StartableFromEmulated(install_.Binary())});
    if (!setup.temporaryNodes) {
      start.args.push_back("--nodes");
      start.args.push_back(install_.Dir() + "nodes");
    }
    start.args.insert(start.args.end(), setup.extra.begin(), setup.extra.end());
    start.program = std::string(DOOR_BINARY_DIR) + "/doorserve";
    start.pty = setup.terminal;
    start.ptyColumns = 80;
    start.ptyRows = 25;
    if (!setup.terminal) {
      stdout_ = MakeScratchFile("");
      start.stdoutFd = stdout_;
    }
    process_ = std::make_unique<DoorProcess>(install_, start);
    const std::string marker = "listening on 127.0.0.1:";
    const std::size_t end = WaitFor([this] { return Output(); }, marker);
    if (end != std::string::npos) port_ = std::atoi(Output().c_str() + end);
  }
  ~Serve() {
    process_.reset();
    CloseFd(stdout_);
  }

  int Port() const { return port_; }
  DoorProcess& Process() { return *process_; }
  std::string Door() const { return install_.Binary(); }
  std::string Output() {
    return stdout_ >= 0 ? ReadDescriptorFile(stdout_) : process_->ConsoleOutput();
  }
  std::string Log() { return process_->StdErr(); }
  // Where doorserve says its node directories are.
  std::string NodesDir() {
    const std::string marker = "; nodes in ";
    const std::size_t at = WaitFor([this] { return Log(); }, marker);
    if (at == std::string::npos) return "";
    const std::string log = Log();
    return log.substr(at, log.find(';', at) - at);
  }

 private:
  DoorInstall install_;
  int stdout_ = -1;
  int port_ = 0;
  std::unique_ptr<DoorProcess> process_;
};

// How doorserve's log names the end of a call: in the door's own words
// when the built door keeps a call log (/G, which doorserve hands it), else
// by the meaning of the exit code.  Whether it does is seen once: a door
// whose start-up fails writes its line for that.
struct EndWords {
  std::string quit;    // the caller pressed 9
  std::string signal;  // a signal ended the door
};
const EndWords& LoggedEnds() {
  static const EndWords words = [] {
    DoorInstall install("4\nnode\nSysop Name\nTest Board\n");
    const std::string log = install.Dir() + "calls.log";
    DoorProcess door(install, DoorStart({"/G" + log, "/N1", "/P" + install.Dir() + "missing/"}));
    door.Wait(kHangMs);
    return fs::exists(log) ? EndWords{"(quit)", "(signal SIG"}
                           : EndWords{"(normal end)", "(ended by signal"};
  }();
  return words;
}

// A caller who connects, answers nothing and reads up to the menu.
std::unique_ptr<TelnetPeer> CallToMenu(int port) {
  auto peer = std::make_unique<TelnetPeer>(TelnetPeer::Connect(port));
  EXPECT_TRUE(peer->Connected());
  const std::string got = peer->ReadUntil(kMenuEnd, kHangMs);
  EXPECT_NE(got.find(kMenuEnd), std::string::npos) << got;
  return peer;
}

// Each telnet client found here, in a pseudo-terminal, against a board that
// negotiates nothing: the door's own offers must put it in character mode,
// so that a key acts without Enter; Enter, which each client sends its own
// way (CR NUL or CR LF), is one key; and the menu is at the top of the
// client's terminal, below nothing the client wrote before the call.
TEST(ServeE2E, RealClientsSendEachKeyAtOnce) {
  struct Client {
    const char* program;
    std::vector<std::string> args;  // "PORT" stands for the port
  };
  const Client clients[] = {
      {"/usr/bin/inetutils-telnet", {"127.0.0.1", "PORT"}},
      {"/usr/bin/telnet-ssl", {"127.0.0.1", "PORT"}},
      {"/usr/bin/plink", {"-telnet", "-batch", "-P", "PORT", "127.0.0.1"}},
      {"/usr/bin/busybox", {"telnet", "127.0.0.1", "PORT"}},
  };
  int tried = 0;
  for (const Client& client : clients) {
    if (access(client.program, X_OK) != 0) continue;
    ++tried;
    Serve serve({.extra = {"--raw", "--once"}});
    ASSERT_GT(serve.Port(), 0);
    DoorInstall scratch;
    DoorStart start;
    start.program = client.program;
    for (const std::string& arg : client.args) {
      start.args.push_back(arg == "PORT" ? std::to_string(serve.Port()) : arg);
    }
    start.pty = true;
    start.ptyColumns = 80;
    start.ptyRows = 25;
    DoorProcess terminal(scratch, start);
    auto screen = [&terminal] { return terminal.ConsoleOutput(); };

    std::size_t at = WaitFor(screen, "Selection");
    ASSERT_NE(at, std::string::npos) << client.program << ":\n" << screen();
    EXPECT_EQ(terminal.ConsolePicture().rows[0], kFirstMenuRow) << client.program;
    terminal.TypeOnConsole("\r");
    at = WaitFor(screen, "Selection", at);
    ASSERT_NE(at, std::string::npos) << client.program << " held Enter";
    terminal.TypeOnConsole("1");
    const std::size_t pause = WaitFor(screen, "-=:[PAUSE]:=-", at);
    ASSERT_NE(pause, std::string::npos) << client.program << " held the key";
    EXPECT_EQ(Count(screen().substr(at, pause - at), "Selection"), 0u)
        << client.program << ": Enter was more than one key";
    terminal.TypeOnConsole("x");
    at = WaitFor(screen, "Selection", pause);
    ASSERT_NE(at, std::string::npos) << client.program;
    EXPECT_EQ(terminal.ConsolePicture().rows[0], kFirstMenuRow) << client.program;
    terminal.TypeOnConsole("9");
    EXPECT_EQ(serve.Process().Wait(kHangMs), 0) << client.program;
    EXPECT_NE(serve.Log().find("exit 0 " + LoggedEnds().quit + " headless"), std::string::npos)
        << serve.Log();
  }
  if (tried == 0) GTEST_SKIP() << "no telnet client installed";
}

TEST(ServeE2E, RawHandsTheSocketOverWithNothingBeforeTheDoor) {
  Serve serve({.extra = {"--raw", "--once"}});
  ASSERT_GT(serve.Port(), 0);
  TelnetPeer peer = TelnetPeer::Connect(serve.Port());
  ASSERT_TRUE(peer.Connected());
  EXPECT_EQ(peer.ReadUntil(kMenuEnd, kHangMs), expected::kTelnetAnnouncements + expected::kMenu);
  ASSERT_TRUE(peer.Send("9"));
  EXPECT_EQ(serve.Process().Wait(kHangMs), 0);
}

// A client that acknowledges acknowledgements and turns echo off and on
// (IAC DONT ECHO, IAC DO ECHO), at the board's login and again at the
// door: each must stop answering within a few rounds, after a few dozen
// bytes, and the door then serves the caller's keys.
TEST(ServeE2E, APeerThatAcknowledgesAcknowledgementsIsHeldByBoardAndDoor) {
  Serve serve({.extra = {"--once"}});
  ASSERT_GT(serve.Port(), 0);
  TelnetPeer peer = TelnetPeer::Connect(serve.Port());
  ASSERT_TRUE(peer.Connected());
  const std::string offer = "\xff\xfb\x01\xff\xfb\x03";  // WILL ECHO, WILL SGA
  ASSERT_EQ(peer.ReadUntil(offer, kHangMs), offer);
  const std::string toggle = "\xff\xfe\x01\xff\xfd\x01";  // DONT ECHO, DO ECHO
  const Acknowledged board = AcknowledgeEverything(peer, offer, toggle, 50, kHangMs);
  EXPECT_TRUE(board.quiet) << board.rounds << " rounds, " << board.commandBytes << " bytes";
  EXPECT_LE(board.commandBytes, 90u);
  // The caller is quiet: the board hands the call to the door.
  const std::string start = peer.ReadUntil(kMenuEnd, kHangMs);
  ASSERT_NE(start.find(kMenuEnd), std::string::npos) << start;
  const Acknowledged door = AcknowledgeEverything(peer, start, toggle, 50, kHangMs);
  EXPECT_TRUE(door.quiet) << door.rounds << " rounds, " << door.commandBytes << " bytes";
  EXPECT_LE(door.commandBytes, 90u);
  ASSERT_TRUE(peer.Send("x"));
  EXPECT_EQ(peer.ReadUntil(kMenuEnd, kHangMs), expected::kMenuAgain);
  ASSERT_TRUE(peer.Send("9"));
  EXPECT_EQ(serve.Process().Wait(kHangMs), 0);
}

// Callers at once: every one gets the menu and its own node, each call
// ends in one log line, and the terminal doorserve runs on is the console
// of one door only.
TEST(ServeE2E, ManyCallersAtOnceEachWithALogLine) {
#ifdef DOOR_SANITIZED
  constexpr int kCallers = 8;
#else
  constexpr int kCallers = 40;
#endif
  Serve serve({.extra = {}, .terminal = true});
  ASSERT_GT(serve.Port(), 0);
  std::vector<TelnetPeer> peers;
  for (int i = 0; i < kCallers; ++i) peers.push_back(TelnetPeer::Connect(serve.Port()));
  for (TelnetPeer& peer : peers) {
    const std::string got = peer.ReadUntil(kMenuEnd, kHangMs);
    EXPECT_NE(got.find(kMenuEnd), std::string::npos);
  }
  // The first caller's door drew its picture on doorserve's terminal.
  EXPECT_TRUE(serve.Process().ConsoleShows("Selection", kHangMs));
  for (TelnetPeer& peer : peers) ASSERT_TRUE(peer.Send("9"));
  for (TelnetPeer& peer : peers) EXPECT_TRUE(peer.WaitClosed(kHangMs));
  auto log = [&serve] { return serve.Log(); };
  const std::string quit = "exit 0 " + LoggedEnds().quit;
  WaitUntil([&] { return Count(log(), quit) == kCallers; }, kHangMs);
  const std::string lines = log();
  EXPECT_EQ(Count(lines, " connected\n"), static_cast<std::size_t>(kCallers)) << lines;
  EXPECT_EQ(Count(lines, quit), static_cast<std::size_t>(kCallers)) << lines;
  EXPECT_EQ(Count(lines, LoggedEnds().quit + " console"), 1u) << lines;
  EXPECT_NE(lines.find("doorserve: node 1 127.0.0.1:"), std::string::npos) << lines;
  EXPECT_NE(lines.find("doorserve: node " + std::to_string(kCallers) + " "), std::string::npos);
  serve.Process().Signal(SIGTERM);
  EXPECT_EQ(serve.Process().Wait(kHangMs), 0);
}

// A signal to doorserve, or Ctrl-C on its terminal, while callers are in
// their doors: every door ends and says so in its log line, every caller's
// connection closes, no door is left behind and the terminal is as it was.
TEST(ServeE2E, StopEndsEveryDoorAndLeavesNoneBehind) {
  enum class How { Terminate, CtrlC };
  for (How how : {How::Terminate, How::CtrlC}) {
    const std::string freshMode = FreshTerminalMode();
    Serve serve({.extra = {}, .terminal = true});
    ASSERT_GT(serve.Port(), 0);
    std::vector<std::unique_ptr<TelnetPeer>> peers;
    for (int i = 0; i < 3; ++i) peers.push_back(CallToMenu(serve.Port()));
    EXPECT_EQ(ProcessesRunning(serve.Door()), 3);
    if (how == How::Terminate) {
      serve.Process().Signal(SIGTERM);
    } else {
      ASSERT_TRUE(serve.Process().ConsoleShows("Selection", kHangMs));
      serve.Process().TypeOnConsole("\x03");
    }
    EXPECT_EQ(serve.Process().Wait(kHangMs), 0);
    for (auto& peer : peers) EXPECT_TRUE(peer->WaitClosed(kHangMs));
    EXPECT_EQ(ProcessesRunning(serve.Door()), 0);
    EXPECT_EQ(Count(serve.Log(), LoggedEnds().signal), 3u) << serve.Log();
    EXPECT_EQ(TerminalModeOf(serve.Process().PtyFd()), freshMode);
  }
}

}  // namespace

namespace {

// Callers past --max-callers get one line and are let go; the log says so.
// A caller who leaves makes room for the next.
TEST(ServeE2E, ACallerPastTheCapIsToldAllNodesAreBusy) {
  Serve serve({.extra = {"--raw", "--max-callers", "2"}});
  ASSERT_GT(serve.Port(), 0);
  std::vector<std::unique_ptr<TelnetPeer>> peers;
  for (int i = 0; i < 2; ++i) peers.push_back(CallToMenu(serve.Port()));
  TelnetPeer third = TelnetPeer::Connect(serve.Port());
  ASSERT_TRUE(third.Connected());
  EXPECT_TRUE(third.WaitClosed(kHangMs));
  EXPECT_EQ(third.ReadFor(0), "all nodes are busy, try again later\r\n");
  EXPECT_NE(WaitFor([&serve] { return serve.Log(); },
                    " refused: all nodes are busy (2 callers, --max-callers 2)\n"),
            std::string::npos)
      << serve.Log();
  EXPECT_EQ(ProcessesRunning(serve.Door()), 2);

  ASSERT_TRUE(peers[0]->Send("9"));
  EXPECT_TRUE(peers[0]->WaitClosed(kHangMs));
  EXPECT_NE(WaitFor([&serve] { return serve.Log(); }, "exit 0 "), std::string::npos);
  auto fourth = CallToMenu(serve.Port());
  // Node 1 again: its call came, ended, and the next came.
  EXPECT_EQ(Count(serve.Log(), "doorserve: node 1 "), 3u) << serve.Log();
  EXPECT_EQ(Count(serve.Log(), " refused: "), 1u) << serve.Log();
}

// Reaps the doors a killed doorserve leaves, so that the test sees how each
// ended: this process adopts the orphans of its descendants while it lives.
// (qemu-user does not pass that request on; under it a door is only seen
// to be gone.)
class OrphanReaper {
 public:
  OrphanReaper() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~OrphanReaper() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
  // Once `pid` has ended: its exit status, or -1 when it was not adopted
  // here.  Nothing when it still runs at the end of the bound.
  static std::optional<int> EndOf(int pid) {
    std::optional<int> end;
    WaitUntil(
        [&] {
          int status = 0;
          const pid_t r = waitpid(pid, &status, WNOHANG);
          if (r == pid) end = status;
          if (r < 0 && !fs::exists("/proc/" + std::to_string(pid))) end = -1;
          return end.has_value();
        },
        kHangMs);
    return end;
  }
};

// doorserve killed outright with callers in their doors: each door gets
// SIGHUP and ends through its own exit, each caller's connection closes, and
// doorserve's temporary node directory is gone once the last door has ended.
TEST(ServeE2E, KilledBoardEndsItsDoorsAndLeavesNoNodeDirectory) {
  OrphanReaper reaper;
  Serve serve({.extra = {"--raw"}, .temporaryNodes = true});
  ASSERT_GT(serve.Port(), 0);
  const std::string nodes = serve.NodesDir();
  ASSERT_TRUE(fs::is_directory(nodes)) << serve.Log();
  std::vector<std::unique_ptr<TelnetPeer>> peers;
  for (int i = 0; i < 3; ++i) peers.push_back(CallToMenu(serve.Port()));
  const std::vector<int> doors = ProcessesOf(serve.Door());
  ASSERT_EQ(doors.size(), 3u);

  serve.Process().Signal(SIGKILL);
  EXPECT_EQ(serve.Process().Wait(kHangMs), -SIGKILL);
  for (int pid : doors) {
    const std::optional<int> status = OrphanReaper::EndOf(pid);
    ASSERT_TRUE(status.has_value()) << "door " << pid << " still runs";
    if (*status == -1 && RunsEmulated()) continue;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + SIGHUP) << *status;
  }
  for (auto& peer : peers) EXPECT_TRUE(peer->WaitClosed(kHangMs));
  EXPECT_TRUE(WaitUntil([&] { return !fs::exists(nodes); }, kHangMs)) << nodes;
}

}  // namespace
