// The door run as most Linux boards run it: the caller's connection on
// standard input and output (/S), the protocol done by the board.  The test
// plays the board and the caller, over pipes, a socket pair and a
// pseudo-terminal.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "support/door_process.h"
#include "support/expected_bytes.h"
#include "support/stdio_drop_file.h"
#include "support/waiting.h"

namespace {

constexpr int kWaitMs = kHangMs;
// A door whose caller has gone notices it in its waits on the line, long
// before the line threads' idle wait or the door's own (up to a minute)
// would end.
constexpr int kExitAfterLossMs = 10000;
using namespace std::string_literals;

using expected::kAnsiScreen;
using expected::kMenuAgain;
using expected::kMenuEnd;
using expected::kPause;
using expected::kTimeUp;
const std::string& kMenuFirst = expected::kMenu;
const std::string kCarrierDropped = "% carrier dropped, returning to bbs ...";
const std::string kBoardMarker = "<the board again>";

// Terminal: a pseudo-terminal the board has made raw itself; CookedTerminal:
// one left as it was made (line editing, echo, signal keys), which the door
// must put in raw mode for the session and give back as it found it.
enum class Transport { Pipes, SocketPair, Terminal, CookedTerminal };

std::string Name(Transport t) {
  switch (t) {
    case Transport::Pipes: return "Pipes";
    case Transport::SocketPair: return "SocketPair";
    case Transport::Terminal: return "Terminal";
    case Transport::CookedTerminal: return "CookedTerminal";
  }
  return "?";
}

void PrintTo(Transport t, std::ostream* os) { *os << Name(t); }

// The caller's connection as the board holds it: the door's two ends
// (handed over as standard input and output, and kept open by the board as
// a board keeps them) and the caller's ends.
class StdioDoor {
 public:
  explicit StdioDoor(Transport transport, int minutes = 60)
      : transport_(transport), install_("4\nnowhere\nSysop Name\nTest Board\n") {
    MakeLine();
    install_.WriteFile("node/door32.sys", StdioDoor32(minutes));
    terminalMode_ = IsTerminal() ? TerminalModeOf(doorIn_) : "";
    inFlags_ = fcntl(doorIn_, F_GETFL);
    outFlags_ = fcntl(doorOut_, F_GETFL);
    DoorStart start;
    start.args = {"/S", "/N1", "/P" + install_.Dir() + "node/"};
    start.stdinFd = doorIn_;
    start.stdoutFd = doorOut_;
    process_ = std::make_unique<DoorProcess>(install_, start);
  }
  ~StdioDoor() {
    process_.reset();
    for (int fd : {doorIn_, doorOut_, callerWrite_}) CloseFd(fd);
    if (callerRead_ != callerWrite_) CloseFd(callerRead_);
  }

  DoorProcess& Process() { return *process_; }
  bool IsTerminal() const {
    return transport_ == Transport::Terminal || transport_ == Transport::CookedTerminal;
  }
  void Send(const std::string& bytes) { SendAll(callerWrite_, bytes); }
  std::string ReadUntilText(const std::string& needle) {
    return ReadUntil(callerRead_, needle, kWaitMs);
  }
  std::string ReadToMenu() { return ReadUntilText(kMenuEnd); }
  // Once the door has ended: what reached the caller that was not read
  // yet.  The board writes a marker on the door's output after the end, so
  // everything before the marker is the door's.
  std::string RestAfterExit() {
    if (callerRead_ < 0) return "";
    SendAll(doorOut_, kBoardMarker);
    std::string got = ReadUntil(callerRead_, kBoardMarker, kWaitMs);
    const std::size_t at = got.find(kBoardMarker);
    EXPECT_NE(at, std::string::npos) << "the board's marker never reached the caller";
    return at == std::string::npos ? got : got.erase(at);
  }

  // The caller hangs up: the board closes the door's input.
  void CloseCallerInput() {
    if (transport_ == Transport::SocketPair) {
      shutdown(callerWrite_, SHUT_WR);
      return;
    }
    CloseFd(callerWrite_);
    if (callerRead_ == callerWrite_) callerRead_ = -1;
    callerWrite_ = -1;
  }

  void ExpectTerminalModeBack() {
    if (IsTerminal()) { EXPECT_EQ(TerminalModeOf(doorIn_), terminalMode_); }
  }

  // After the door has ended: the board's copies of the door's ends still
  // work, with the flags and the terminal mode the board gave them.
  void ExpectLineLeftToTheBoard() {
    EXPECT_EQ(fcntl(doorIn_, F_GETFL), inFlags_);
    EXPECT_EQ(fcntl(doorOut_, F_GETFL), outFlags_);
    EXPECT_EQ(fcntl(doorIn_, F_GETFL) & O_NONBLOCK, 0);
    ExpectTerminalModeBack();
    SendAll(doorOut_, "board to caller");
    EXPECT_EQ(ReadUntil(callerRead_, "board to caller", kWaitMs), "board to caller");
    if (callerWrite_ >= 0) {
      // A line, for a terminal that edits lines again.
      Send("caller to board\n");
      EXPECT_EQ(ReadUntil(doorIn_, "caller to board\n", kWaitMs), "caller to board\n");
    }
  }

 private:
  void MakeLine() {
    switch (transport_) {
      case Transport::Pipes: {
        int in[2];
        int out[2];
        ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        doorIn_ = in[0];
        callerWrite_ = in[1];
        callerRead_ = out[0];
        doorOut_ = out[1];
        break;
      }
      case Transport::SocketPair: {
        int s[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s), 0);
        doorIn_ = s[0];
        doorOut_ = fcntl(s[0], F_DUPFD_CLOEXEC, 0);
        callerWrite_ = callerRead_ = s[1];
        break;
      }
      case Transport::Terminal:
      case Transport::CookedTerminal: {
        const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(slave, 0);
        if (transport_ == Transport::Terminal) {
          // The board's raw terminal: bytes pass as they are.
          termios mode{};
          tcgetattr(slave, &mode);
          cfmakeraw(&mode);
          tcsetattr(slave, TCSANOW, &mode);
        }
        doorIn_ = slave;
        doorOut_ = fcntl(slave, F_DUPFD_CLOEXEC, 0);
        callerWrite_ = callerRead_ = master;
        break;
      }
    }
  }

  Transport transport_;
  DoorInstall install_;
  int doorIn_ = -1;
  int doorOut_ = -1;
  int callerWrite_ = -1;
  int callerRead_ = -1;
  int inFlags_ = 0;
  int outFlags_ = 0;
  std::string terminalMode_;
  std::unique_ptr<DoorProcess> process_;
};

class StdioE2E : public ::testing::TestWithParam<Transport> {};

TEST_P(StdioE2E, MenuThenAnsiScreenThenQuitLeavingTheLineToTheBoard) {
  StdioDoor door(GetParam());
  // The menu is the very first thing: no telnet announcements before it,
  // and no drawing of a sysop's screen anywhere in the stream.
  EXPECT_EQ(door.ReadToMenu(), kMenuFirst);
  door.Send("1");
  EXPECT_EQ(door.ReadUntilText("-=:[PAUSE]:=-"), kAnsiScreen);
  door.Send("x");
  EXPECT_EQ(door.ReadToMenu(), expected::kClear + kMenuFirst);
  door.Send("9");
  EXPECT_EQ(door.Process().Wait(kWaitMs), 0) << door.Process().StdErr();
  EXPECT_EQ(door.RestAfterExit(), "");
  door.ExpectLineLeftToTheBoard();
}

TEST_P(StdioE2E, Byte255IsOneKeyAndNothingIsDoubled) {
  StdioDoor door(GetParam());
  std::string stream = door.ReadToMenu();
  // Each time the key after them opens the first screen: what comes
  // before that screen is what the bytes 255 brought.
  door.Send("\xff"
            "1");
  std::string got = door.ReadUntilText(kPause);
  EXPECT_EQ(got, kMenuAgain + kAnsiScreen);  // one key: exactly one redraw
  stream += got;
  door.Send("x");
  stream += door.ReadToMenu();
  // No undoubling either: two bytes 255 are two keys.
  door.Send("\xff\xff"
            "1");
  got = door.ReadUntilText(kPause);
  EXPECT_EQ(got, kMenuAgain + kMenuAgain + kAnsiScreen);
  stream += got;
  door.Send("x9");
  EXPECT_EQ(door.Process().Wait(kWaitMs), 0);
  stream += door.RestAfterExit();
  EXPECT_EQ(stream.find("\xff"), std::string::npos);
}

TEST_P(StdioE2E, CallerClosingEndsWithCode10AndTheMessageOnStandardError) {
  StdioDoor door(GetParam());
  door.ReadToMenu();
  door.CloseCallerInput();
  EXPECT_EQ(door.Process().Wait(kExitAfterLossMs), 10);
  EXPECT_NE(door.Process().StdErr().find(kCarrierDropped), std::string::npos)
      << door.Process().StdErr();
  // The local message went to standard error only.
  EXPECT_EQ(door.RestAfterExit().find("carrier"), std::string::npos);
}

// A key the caller sent just before the end of its input is still the
// caller's: "9" and then the end quits normally, not as a lost carrier.
TEST_P(StdioE2E, KeySentJustBeforeTheEndOfInputIsTaken) {
  StdioDoor door(GetParam());
  // A terminal's hang-up discards what its reader has not read yet.
  if (door.IsTerminal()) GTEST_SKIP() << "a terminal's hang-up discards its unread input";
  door.ReadToMenu();
  door.Send("9");
  door.CloseCallerInput();
  EXPECT_EQ(door.Process().Wait(kWaitMs), 0) << door.Process().StdErr();
}

TEST_P(StdioE2E, TimeUpTextArrivesWholeBeforeTheEnd) {
  StdioDoor door(GetParam(), 0);
  std::string got = door.ReadUntilText(kTimeUp);
  EXPECT_EQ(door.Process().Wait(kWaitMs), 0);
  got += door.RestAfterExit();
  ASSERT_GE(got.size(), kTimeUp.size());
  EXPECT_EQ(got.substr(got.size() - kTimeUp.size()), kTimeUp);
  door.ExpectTerminalModeBack();
}

// A crash runs no exit procedure; the board's terminal still gets its mode
// back from the fatal-signal handler.
TEST(StdioTerminalE2E, FatalSignalGivesTheBoardItsTerminalModeBack) {
#ifdef DOOR_SANITIZED
  GTEST_SKIP() << "sanitizer builds leave fatal signals to the sanitizer";
#endif
  StdioDoor door(Transport::CookedTerminal);
  door.ReadToMenu();
  door.Process().Signal(SIGSEGV);
  EXPECT_EQ(door.Process().Wait(30000), -SIGSEGV);
  door.ExpectTerminalModeBack();
}

TEST_P(StdioE2E, SignalEndLeavesTheLineToTheBoard) {
  StdioDoor door(GetParam());
  door.ReadToMenu();
  door.Process().Signal(SIGTERM);
  EXPECT_EQ(door.Process().Wait(30000), 143);
  door.ExpectLineLeftToTheBoard();
}

INSTANTIATE_TEST_SUITE_P(Transports, StdioE2E,
                         ::testing::Values(Transport::Pipes, Transport::SocketPair,
                                           Transport::Terminal, Transport::CookedTerminal),
                         [](const ::testing::TestParamInfo<Transport>& param) {
                           return Name(param.param);
                         });

}  // namespace
