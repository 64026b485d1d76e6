// A broken set-up, as a board or a sysop makes one, is reported and never
// taken for a session: drop files that hold nothing, are no plain file or
// are too large, handles that name no connection or the wrong kind of one,
// a board that runs the door on standard I/O without /S.  Each ends with
// its message on standard error, its exit code, and nothing on the line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/door_process.h"
#include "support/telnet_peer.h"
#include "support/waiting.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitWaitMs = kHangMs;
const std::string kConfig = "4\nnode\nSysop Name\nTest Board\n";
const std::string kFossil = "% error initializing fossil driver!\n";

// A door32.sys for a line of `commType` on `handle`.
std::string Door32(int commType, const std::string& handle) {
  return std::to_string(commType) + "\n" + handle +
         "\n38400\nTest BBS\n7\nReal Name\nHandle\n100\n60\n1\n1\n";
}

// Two connected UDP sockets on 127.0.0.1: the door's, then the peer's.
std::pair<int, int> UdpPair() {
  int a = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int b = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  sockaddr_in bound[2];
  for (int i = 0; i < 2; ++i) {
    const int fd = i == 0 ? a : b;
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound[i]), &len);
  }
  EXPECT_EQ(connect(a, reinterpret_cast<sockaddr*>(&bound[1]), sizeof bound[1]), 0);
  EXPECT_EQ(connect(b, reinterpret_cast<sockaddr*>(&bound[0]), sizeof bound[0]), 0);
  return {a, b};
}

std::pair<int, int> UnixPair() {
  int fds[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  return {fds[0], fds[1]};
}

// Everything the peer of the door's end got from the door: the test writes
// a marker on the door's end after the door has gone, so what arrives
// before it is the door's.
std::string SentToPeer(int doorEnd, int peer) {
  const std::string marker = "<marker>";
  SendAll(doorEnd, marker);
  std::string got = ReadUntil(peer, marker, kExitWaitMs);
  const std::size_t at = got.find(marker);
  EXPECT_NE(at, std::string::npos) << "the marker never came";
  return at == std::string::npos ? got : got.substr(0, at);
}

// One refused set-up.  `prepare` makes the node directory's drop file (and
// returns the line the door would inherit with its peer, or {-1, -1}).
struct RefusedCase {
  const char* name;
  std::function<std::pair<int, int>(const DoorInstall&)> prepare;
  std::vector<std::string> args;
  int exitCode;
  std::vector<std::string> said;  // on standard error, in this order
};

std::function<std::pair<int, int>(const DoorInstall&)> File(const std::string& name,
                                                            const std::string& bytes) {
  return [=](const DoorInstall& door) {
    door.WriteFile("node/" + name, bytes);
    return std::pair<int, int>{-1, -1};
  };
}

// door32.sys naming the door's end of a pair made by `make`.
std::function<std::pair<int, int>(const DoorInstall&)> Handing(
    int commType, std::function<std::pair<int, int>()> make) {
  return [=](const DoorInstall& door) {
    const std::pair<int, int> pair = make();
    door.WriteFile("node/door32.sys", Door32(commType, std::to_string(pair.first)));
    return pair;
  };
}

// A drop file that is a FIFO, a device, a socket or a directory.
std::function<std::pair<int, int>(const DoorInstall&)> Entry(const std::string& kind) {
  return [=](const DoorInstall& door) {
    door.WriteFile("node/.keep", "");
    const std::string path = door.Dir() + "node/door32.sys";
    if (kind == "fifo") {
      EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else if (kind == "device") {
      fs::create_symlink("/dev/null", path);
    } else if (kind == "directory") {
      fs::create_directories(path);
    } else if (kind == "socket") {
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
      EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
      close(fd);
    }
    return std::pair<int, int>{-1, -1};
  };
}

TEST(SetupE2E, RefusedDropFilesAndHandlesSayWhatIsWrongAndSendNothing) {
  const std::string big = "2\n5\n38400\nTest\n7\n" + std::string(2u << 20, 'n') + "\n";
  const RefusedCase cases[] = {
      {"empty door32.sys",
       File("door32.sys", ""),
       {},
       4,
       {"% empty drop file!\n", "  line 1 of ",
        "/node/door32.sys is missing: the file holds no line at all\n"}},
      {"empty DOOR.SYS",
       [](const DoorInstall& door) {
         door.WriteFile("ansi.cfg", "3\nnode\nSysop Name\nTest Board\n");
         door.WriteFile("node/DOOR.SYS", "\x1a");
         return std::pair<int, int>{-1, -1};
       },
       {},
       4,
       {"% empty drop file!\n", "/node/DOOR.SYS is missing"}},
      {"random bytes",
       File("door32.sys", "\x9c\xf1\x03\x88\n\x17\xfe\n"),
       {},
       4,
       {"% invalid comm type on line 1 of door32.sys!\n", "  line 1 of ",
        "/node/door32.sys is not a number (0 local, 1 serial, 2 telnet)\n"}},
      {"handle 99 not open",
       File("door32.sys", Door32(2, "99")),
       {},
       5,
       {kFossil, "  handle 99 on line 2 of door32.sys is not an open socket\n"}},
      {"handle past 32 bits",
       File("door32.sys", Door32(2, "4294967352")),
       {},
       5,
       {kFossil, "  handle 2147483647 on line 2 of door32.sys is not an open socket\n"}},
      {"handle of no socket (standard input, /dev/null)",
       File("door32.sys", Door32(2, "0")),
       {},
       5,
       {kFossil, "  handle 0 on line 2 of door32.sys is not an open socket (it is open, but no "
                 "socket)\n"}},
      {"UDP socket",
       Handing(2, UdpPair),
       {},
       5,
       {kFossil, " on line 2 of door32.sys is a datagram (UDP) socket, not a TCP connection\n"}},
      {"unix socket pair",
       Handing(2, UnixPair),
       {},
       5,
       {kFossil, " on line 2 of door32.sys is a local (unix) socket, not a TCP connection\n"}},
      {"serial handle not open",
       File("door32.sys", Door32(1, "99")),
       {},
       5,
       {kFossil, "  handle 99 on line 2 of door32.sys is not an open port\n"}},
      {"serial handle that is a TCP socket",
       Handing(1, [] { return MakeLoopbackPair(); }),
       {},
       5,
       {kFossil,
        " on line 2 of door32.sys is not an open port (it is open, but no serial port)\n"}},
      {"FIFO",
       Entry("fifo"),
       {},
       4,
       {"% unable to find node/DOOR32.SYS\n",
        "/node/door32.sys is a FIFO (named pipe), not a plain file\n"}},
      {"device",
       Entry("device"),
       {},
       4,
       {"% unable to find ", "/node/door32.sys is a device, not a plain file\n"}},
      {"socket file",
       Entry("socket"),
       {},
       4,
       {"% unable to find ", "/node/door32.sys is a socket, not a plain file\n"}},
      {"directory",
       Entry("directory"),
       {},
       3,
       {"Error accessing file!\n", "/node/door32.sys is a directory, not a plain file\n"}},
      {"larger than the read cap",
       File("door32.sys", big),
       {},
       4,
       {"% drop file too large!\n", "/node/door32.sys holds more than 1048576 bytes"}},
      {"inactivity time-out of 0",
       File("door32.sys", Door32(2, "99")),
       {"/I0"},
       2,
       {"% inactivity time-out out of range!\n",
        "  /I0: the inactivity time-out /I<minutes> takes 1 to 60 minutes\n"}},
      {"inactivity time-out of 61",
       File("door32.sys", Door32(2, "99")),
       {"-i61"},
       2,
       {"  -i61: the inactivity time-out /I<minutes> takes 1 to 60 minutes\n"}},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    DoorInstall door(kConfig);
    const auto [line, peer] = c.prepare(door);
    DoorStart start(c.args);
    start.args.insert(start.args.begin(), "/N1");
    start.inheritFd = line;
    DoorProcess p(door, start);
    EXPECT_EQ(p.Wait(kExitWaitMs), c.exitCode) << p.StdErr();
    const std::string err = p.StdErr();
    std::size_t at = 0;
    for (const std::string& part : c.said) {
      const std::size_t found = err.find(part, at);
      EXPECT_NE(found, std::string::npos) << "lacks \"" << part << "\" in:\n" << err;
      if (found != std::string::npos) at = found + part.size();
    }
    if (line >= 0) {
      EXPECT_EQ(SentToPeer(line, peer), "") << "the door wrote on the line";
      CloseFd(line);
      CloseFd(peer);
    }
  }
}

// A missing configuration file is looked for beside the door, and the
// message says where; one that is there but no plain file is refused at
// once, with what it is.
TEST(SetupE2E, ConfigurationMissingOrNoPlainFileIsRefused) {
  {
    DoorInstall door;
    DoorStart start;
    start.cwd = "/";  // started from elsewhere: the door looks in its own folder
    DoorProcess p(door, start);
    EXPECT_EQ(p.Wait(kExitWaitMs), 1);
    EXPECT_NE(
        p.StdErr().find("% unable to find ansi.cfg!\n  no ansi.cfg beside the door: looked for " +
                        door.Dir() + "ansi.cfg\n"),
        std::string::npos)
        << p.StdErr();
  }
  {
    DoorInstall door;
    ASSERT_EQ(mkfifo((door.Dir() + "ansi.cfg").c_str(), 0600), 0);
    DoorProcess p(door, DoorStart{});
    EXPECT_EQ(p.Wait(kExitWaitMs), 1);
    EXPECT_NE(p.StdErr().find("% unable to find ansi.cfg!\n  " + door.Dir() +
                              "ansi.cfg is a FIFO (named pipe), not a plain file\n"),
              std::string::npos)
        << p.StdErr();
  }
  {
    DoorInstall door;
    fs::create_directories(door.Dir() + "ansi.cfg");
    DoorProcess p(door, DoorStart{});
    EXPECT_EQ(p.Wait(kExitWaitMs), 3);
    EXPECT_NE(p.StdErr().find("Error accessing file!\n  " + door.Dir() +
                              "ansi.cfg is a directory, not a plain file\n"),
              std::string::npos)
        << p.StdErr();
  }
}

// A board that runs its doors on standard I/O and writes comm type 2 with
// no handle, the door started without /S: the pseudo-terminal it was given
// is the caller's, so nothing is drawn on it, and standard error (the
// board's) says what to mend.
TEST(SetupE2E, NoHandleWithoutStdioDrawsNothingAndSaysToUseS) {
  DoorInstall door(kConfig);
  door.WriteFile("node/door32.sys", Door32(2, "-1"));
  DoorStart start({"/N1"});
  start.pty = true;
  DoorProcess p(door, start);
  EXPECT_EQ(p.Wait(kExitWaitMs), 5);
  EXPECT_EQ(p.ConsoleOutput(), "");
  EXPECT_EQ(TerminalModeOf(p.PtyFd()), p.ModeBefore());
  EXPECT_NE(p.StdErr().find(kFossil + "  door32.sys names no socket (handle -1): a board that runs "
                                      "doors on standard input/output needs /S\n"),
            std::string::npos)
      << p.StdErr();
}

// Under /S the board may give the door one socket as standard input,
// output and error: the caller reads what the door writes there, so a
// start-up failure shows the caller one plain line, and the details go to
// the call log when one is named (else to standard error, as always).
TEST(SetupE2E, CallerOnStandardErrorGetsOnePlainLine) {
  const std::string kPlain = "This door could not start; the sysop has been told.\r\n";
  for (bool withLog : {false, true}) {
    SCOPED_TRACE(withLog ? "with a call log" : "without a call log");
    DoorInstall door("4\n/nonexistent/node\nSysop Name\nTest Board\n");
    auto [mine, caller] = UnixPair();
    DoorStart start({"/S", "/N1"});
    if (withLog) start.args.push_back("/Gcalls.log");
    start.stdinFd = start.stdoutFd = start.stderrFd = mine;
    DoorProcess p(door, start);
    CloseFd(mine);
    bool closed = false;
    const std::string got = ReadUntilClosed(caller, kExitWaitMs, &closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(p.Wait(kExitWaitMs), 4);
    EXPECT_EQ(got.substr(0, kPlain.size()), kPlain);
    const bool detailsShown = got.find("/nonexistent/node/DOOR32.SYS") != std::string::npos;
    EXPECT_EQ(detailsShown, !withLog) << got;
    if (withLog) {
      EXPECT_EQ(got, kPlain);
      std::ifstream in(door.Dir() + "calls.log");
      std::string logLine;
      std::getline(in, logLine);
      EXPECT_NE(logLine.find(" node 1 stdio \"\" 0 min exit 4: start-up failed: unable to find "
                             "/nonexistent/node/DOOR32.SYS"),
                std::string::npos)
          << logLine;
    }
    CloseFd(caller);
  }
}

}  // namespace
