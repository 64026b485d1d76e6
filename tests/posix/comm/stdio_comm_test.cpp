// The standard input/output line over real pipes, a socket pair and a
// pseudo-terminal: the test plays the board on one side, the driver runs its
// threads on descriptors the test hands it (never the test's own 0 and 1).
#include "comm/stdio_comm.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "platform/wait.h"
#include "support/thread_activity.h"
#include "support/waiting.h"

namespace {

// The test's pipes and sockets as the streams the line is given.
platform::StreamHandle Stream(int fd) { return platform::StreamHandle::FromNative(fd); }

// Every byte value, then a pattern in which every seventh byte is 255.
std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    if (i < 256) {
      s[i] = static_cast<char>(i);
    } else {
      s[i] = i % 7 == 3 ? static_cast<char>(255) : static_cast<char>((i * 31 + i / 251) % 256);
    }
  }
  return s;
}

// Up to `n` bytes from `fd`, within `ms`.
std::string ReadBytes(int fd, std::size_t n, int ms) {
  std::string got;
  const auto start = Clock::now();
  while (got.size() < n) {
    const long long left = ms - MsSince(start);
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char block[65536];
    const std::size_t want = std::min(sizeof block, n - got.size());
    const ssize_t r = read(fd, block, want);
    if (r <= 0) break;
    got.append(block, static_cast<std::size_t>(r));
  }
  return got;
}

// True when a read on `fd` reports the end (or the terminal's hang-up)
// within `ms`; bytes before it are dropped.
bool SeesEnd(int fd, int ms) {
  const auto start = Clock::now();
  for (;;) {
    const long long left = ms - MsSince(start);
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char block[4096];
    const ssize_t r = read(fd, block, sizeof block);
    if (r == 0 || (r < 0 && errno == EIO)) return true;
    if (r < 0 && errno != EINTR && errno != EAGAIN) return false;
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

int FileFlags(int fd) { return fcntl(fd, F_GETFL); }

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

enum class Transport { Pipes, SocketPair, Terminal };

std::string Name(Transport t) {
  switch (t) {
    case Transport::Pipes: return "Pipes";
    case Transport::SocketPair: return "SocketPair";
    case Transport::Terminal: return "Terminal";
  }
  return "?";
}

void PrintTo(Transport t, std::ostream* os) { *os << Name(t); }

// The door's two descriptors and the board's ends of the same line.  With
// a socket or a terminal the door's two are one open file (as 0 and 1 are
// when a board hands over one connection), and the board has one end.
struct BoardLine {
  int doorIn = -1;
  int doorOut = -1;
  int boardWrite = -1;  // what the board writes reaches the door's input
  int boardRead = -1;   // what the door writes arrives here

  explicit BoardLine(Transport t) {
    switch (t) {
      case Transport::Pipes: {
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) std::abort();
        doorIn = in[0];
        boardWrite = in[1];
        boardRead = out[0];
        doorOut = out[1];
        break;
      }
      case Transport::SocketPair: {
        int s[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s) != 0) std::abort();
        doorIn = s[0];
        doorOut = fcntl(s[0], F_DUPFD_CLOEXEC, 0);
        boardWrite = boardRead = s[1];
        break;
      }
      case Transport::Terminal: {
        const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::abort();
        const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave < 0) std::abort();
        // The board puts the caller's terminal in raw mode: bytes pass as
        // they are.
        termios mode{};
        tcgetattr(slave, &mode);
        cfmakeraw(&mode);
        tcsetattr(slave, TCSANOW, &mode);
        doorIn = slave;
        doorOut = fcntl(slave, F_DUPFD_CLOEXEC, 0);
        boardWrite = boardRead = master;
        break;
      }
    }
  }
  ~BoardLine() {
    if (boardRead == boardWrite) boardRead = -1;  // one descriptor, closed once
    for (int* fd : {&doorIn, &doorOut, &boardWrite, &boardRead}) CloseIfOpen(*fd);
  }
  BoardLine(const BoardLine&) = delete;
  BoardLine& operator=(const BoardLine&) = delete;

  // The board closes the door's input: the caller has gone.
  void EndInput(Transport t) {
    if (t == Transport::SocketPair) {
      shutdown(boardWrite, SHUT_WR);
    } else if (t == Transport::Terminal) {
      CloseIfOpen(boardWrite);
      boardRead = -1;
    } else {
      CloseIfOpen(boardWrite);
    }
  }
  // The board stops reading the door's output for good.
  void StopReading(Transport t) {
    if (t == Transport::SocketPair) {
      shutdown(boardRead, SHUT_RD);
    } else {
      CloseIfOpen(boardRead);
    }
  }
};

std::int32_t SendUsed(StdioComm& comm) {
  std::int32_t rf = 0, sf = 0, ru = 0, su = 0;
  comm.GetBufferStatus(rf, sf, ru, su);
  return su;
}

std::int32_t RecvUsed(StdioComm& comm) {
  std::int32_t rf = 0, sf = 0, ru = 0, su = 0;
  comm.GetBufferStatus(rf, sf, ru, su);
  return ru;
}

// Takes `n` received bytes, waiting at most `ms` for them.
std::string Take(StdioComm& comm, std::size_t n, int ms) {
  std::string got;
  char block[8192];
  const auto start = Clock::now();
  while (got.size() < n && MsSince(start) < ms) {
    const std::int32_t want =
        std::min<std::int32_t>({static_cast<std::int32_t>(sizeof block), RecvUsed(comm),
                                static_cast<std::int32_t>(n - got.size())});
    if (want <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    std::int32_t took = 0;
    comm.ReadBlock(block, want, took);
    got.append(block, static_cast<std::size_t>(took));
  }
  return got;
}

// Queues all of `data`, as the door's output does.
void Queue(StdioComm& comm, const std::string& data) {
  for (std::size_t at = 0; at < data.size() && comm.Carrier();) {
    std::int32_t sent = 0;
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(5000, data.size() - at));
    comm.SendBlock(data.data() + at, n, sent);
    at += static_cast<std::size_t>(sent);
  }
}

// Far sooner than the threads' idle wait ends: what happens within this
// bound was noticed by the wait itself.
constexpr int kPromptMs = 10000;
static_assert(kPromptMs < StdioComm::kWakeMs / 2);

class StdioLine : public ::testing::TestWithParam<Transport> {
 protected:
  StdioLine() : line_(GetParam()), comm_(Stream(line_.doorIn), Stream(line_.doorOut)) {
    lineThreads_ = ThreadsStartedBy([&] { comm_.OpenHandle(CommHandle()); });
  }
  ~StdioLine() override { comm_.StopThreads(); }

  BoardLine line_;
  StdioComm comm_;
  std::vector<int> lineThreads_;  // the reader and the writer
};

TEST_P(StdioLine, BytesPassUnchangedBothWaysAndInOrder) {
  ASSERT_TRUE(comm_.InitSucceeded());
  const std::string bytes = Pattern(256) + "\xff\xff"
                                           "A\xff"
                                           "B";
  // A marker after the bytes shows where they end.
  Queue(comm_, bytes + "!");
  // Exactly the bytes queued: no announcement before them, no 255 doubled.
  EXPECT_EQ(ReadBytes(line_.boardRead, bytes.size() + 1, kHangMs), bytes + "!");
  ASSERT_TRUE(WriteAll(line_.boardWrite, bytes + "!"));
  EXPECT_EQ(Take(comm_, bytes.size() + 1, kHangMs), bytes + "!");
  EXPECT_FALSE(comm_.CharAvailable());
  EXPECT_TRUE(comm_.Carrier());
}

TEST_P(StdioLine, EndOfInputDropsTheCarrierPromptly) {
  ASSERT_TRUE(WriteAll(line_.boardWrite, "k"));
  EXPECT_EQ(Take(comm_, 1, kHangMs), "k");
  EXPECT_TRUE(comm_.Carrier());
  line_.EndInput(GetParam());
  EXPECT_TRUE(WaitUntil([&] { return !comm_.Carrier(); }, kPromptMs));
  EXPECT_EQ(comm_.GetChar(), '\0');  // no byte, and no wait without a carrier
  comm_.StopThreads();
  EXPECT_EQ(comm_.ErrorText.rfind("Error in communications(", 0), 0u) << comm_.ErrorText;
}

TEST_P(StdioLine, LineGoneWakesTheMainThreadsWait) {
  // Each wait would last its whole time-out unless the line woke it.
  platform::ResetInputWake();
  auto start = Clock::now();
  ASSERT_TRUE(WriteAll(line_.boardWrite, "w"));
  platform::WaitForInput(kHangMs);
  EXPECT_LT(MsSince(start), kHangMs / 2);
  EXPECT_EQ(Take(comm_, 1, kHangMs), "w");
  platform::ResetInputWake();
  start = Clock::now();
  line_.EndInput(GetParam());
  platform::WaitForInput(kHangMs);
  EXPECT_LT(MsSince(start), kHangMs / 2);
  EXPECT_TRUE(WaitUntil([&] { return !comm_.Carrier(); }, kPromptMs));
}

TEST_P(StdioLine, LeavesTheFileStatusFlagsAsTheBoardSetThem) {
  const int inFlags = FileFlags(line_.doorIn);
  const int outFlags = FileFlags(line_.doorOut);
  ASSERT_GE(inFlags, 0);
  EXPECT_EQ(inFlags & O_NONBLOCK, 0);
  Queue(comm_, "flags");
  EXPECT_EQ(ReadBytes(line_.boardRead, 5, kHangMs), "flags");
  ASSERT_TRUE(WriteAll(line_.boardWrite, "in"));
  EXPECT_EQ(Take(comm_, 2, kHangMs), "in");
  comm_.StopThreads();
  EXPECT_EQ(FileFlags(line_.doorIn), inFlags);
  EXPECT_EQ(FileFlags(line_.doorOut), outFlags);
}

TEST_P(StdioLine, StopThreadsTwiceIsHarmlessAndTheThreadsStartAgain) {
  comm_.StopThreads();
  comm_.StopThreads();
  EXPECT_FALSE(comm_.CharAvailable());
  EXPECT_FALSE(comm_.SendChar('x'));
  EXPECT_TRUE(comm_.Carrier());
  comm_.ResumeCom(false);
  EXPECT_FALSE(comm_.StartThreads());  // already running
  EXPECT_TRUE(comm_.SendChar('y'));
  EXPECT_EQ(ReadBytes(line_.boardRead, 1, kHangMs), "y");  // and no 'x' before it
}

// A stop that comes while the writer resets its wake event must not be
// lost: every stop finds both threads finished long before its bound.
TEST_P(StdioLine, EveryStopFindsTheThreadsFinished) {
  for (int cycle = 0; cycle < 200; ++cycle) {
    const auto start = std::chrono::steady_clock::now();
    comm_.StopThreads();
    const auto took = std::chrono::steady_clock::now() - start;
    // A swallowed stop leaves the stop waiting its whole bound.
    ASSERT_LT(took, std::chrono::milliseconds(StdioComm::kStopWaitMs)) << "cycle " << cycle;
    ASSERT_TRUE(comm_.StartThreads());
  }
}

// Both threads sleep until there is something to do: once they have
// settled into their waits after the start and after the line's end, over
// a period the test measures they wake no more than a few times, and a
// look at them rarely finds one running.  Only the line's two threads are
// watched, and only their waits that end count, so neither the test's own
// threads nor an emulator's slow start on a busy machine can spoil it.
TEST_P(StdioLine, IdleLineLeavesTheThreadsAsleep) {
  ASSERT_EQ(lineThreads_.size(), 2u);
  ASSERT_TRUE(WaitUntilAsleep(0, lineThreads_, kHangMs));
  const ThreadActivity idle = WatchThreads(0, lineThreads_, 400);
  line_.EndInput(GetParam());
  ASSERT_TRUE(WaitUntil([&] { return !comm_.Carrier(); }, kPromptMs));
  ASSERT_TRUE(WaitUntilAsleep(0, lineThreads_, kHangMs));
  const ThreadActivity ended = WatchThreads(0, lineThreads_, 400);
  EXPECT_TRUE(Blocks(idle, 5)) << Describe(idle);
  EXPECT_TRUE(Blocks(ended, 5)) << Describe(ended);  // an input at its end reports ready for ever
}

INSTANTIATE_TEST_SUITE_P(Transports, StdioLine,
                         ::testing::Values(Transport::Pipes, Transport::SocketPair,
                                           Transport::Terminal),
                         [](const ::testing::TestParamInfo<Transport>& param) {
                           return Name(param.param);
                         });

// Bulk and broken-output cases need a board that can stop reading on its
// own: pipes and a socket pair.
class StdioStream : public StdioLine {};

TEST_P(StdioStream, MebibyteEachWayArrivesIntact) {
  const std::string data = Pattern(1 << 20);
  std::string atBoard;
  std::thread board([&] { atBoard = ReadBytes(line_.boardRead, data.size(), 30000); });
  Queue(comm_, data);
  board.join();
  ASSERT_EQ(atBoard.size(), data.size());
  EXPECT_TRUE(atBoard == data);

  std::thread caller([&] { WriteAll(line_.boardWrite, data); });
  // Let the receive queue fill up before taking anything: the reader waits
  // for room and loses nothing.
  EXPECT_TRUE(WaitUntil([&] { return RecvUsed(comm_) == StdioComm::kBufferBytes; }, kHangMs));
  // A full queue does not make the reader spin: it waits for the door.
  ASSERT_TRUE(WaitUntilAsleep(0, lineThreads_, kHangMs));
  const ThreadActivity waiting = WatchThreads(0, lineThreads_, 300);
  EXPECT_TRUE(Blocks(waiting, 5)) << Describe(waiting);
  const std::string got = Take(comm_, data.size(), 30000);
  caller.join();
  ASSERT_EQ(got.size(), data.size());
  EXPECT_TRUE(got == data);
}

TEST_P(StdioStream, BoardThatStopsReadingDropsTheCarrierWithoutASignal) {
  // The default action of a broken pipe would end this process: the line
  // must not depend on the door having ignored it.
  struct sigaction plain {};
  struct sigaction saved {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(SIGPIPE, &plain, &saved);

  Queue(comm_, "before");
  EXPECT_EQ(ReadBytes(line_.boardRead, 6, kHangMs), "before");
  line_.StopReading(GetParam());
  EXPECT_TRUE(WaitUntil(
      [&] {
        comm_.SendChar('z');
        return !comm_.Carrier();
      },
      kPromptMs));
  // Nobody to drain to: no waiting (a drain that waited would take all of
  // its time-out).
  const auto drainStart = Clock::now();
  comm_.DrainOutput(kHangMs);
  EXPECT_LT(MsSince(drainStart), kHangMs / 2);
  comm_.StopThreads();
  sigaction(SIGPIPE, &saved, nullptr);
  EXPECT_FALSE(comm_.ErrorText.empty());
}

TEST_P(StdioStream, CloseLetsGoOfBothEndsSoTheBoardSeesTheEnd) {
  Queue(comm_, "bye");
  ASSERT_TRUE(comm_.DrainOutput(kHangMs));
  comm_.SetDtr(true);  // nothing happens
  EXPECT_TRUE(comm_.Carrier());
  EXPECT_EQ(comm_.GetHandle(), platform::AsLine(Stream(line_.doorIn)));
  comm_.SetDtr(false);
  EXPECT_FALSE(comm_.Carrier());
  EXPECT_EQ(comm_.GetHandle(), CommHandle());
  EXPECT_EQ(ReadBytes(line_.boardRead, 3, kHangMs), "bye");
  EXPECT_TRUE(SeesEnd(line_.boardRead, kHangMs));
  // The door's descriptor numbers stay taken (now the null device), so no
  // later open can land on them and receive the caller's bytes.
  EXPECT_GE(FileFlags(line_.doorIn), 0);
  EXPECT_GE(FileFlags(line_.doorOut), 0);
  comm_.Close();  // nothing more to do
  std::uint8_t status = 9, modem = 0;
  comm_.GetModemStatus(status, modem);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(modem, 8);
}

INSTANTIATE_TEST_SUITE_P(Transports, StdioStream,
                         ::testing::Values(Transport::Pipes, Transport::SocketPair),
                         [](const ::testing::TestParamInfo<Transport>& param) {
                           return Name(param.param);
                         });

// Cases of one transport.
class StdioPipes : public ::testing::Test {
 protected:
  StdioPipes() : line_(Transport::Pipes), comm_(Stream(line_.doorIn), Stream(line_.doorOut)) {}
  ~StdioPipes() override { comm_.StopThreads(); }

  BoardLine line_;
  StdioComm comm_;
};

TEST_F(StdioPipes, ClosedOutputIsNoticedWhileTheDoorSendsNothing) {
  comm_.OpenHandle(CommHandle());
  line_.StopReading(Transport::Pipes);
  EXPECT_TRUE(WaitUntil([&] { return !comm_.Carrier(); }, kPromptMs));
}

TEST_F(StdioPipes, FullOutputHoldsTheWriterInABoundedWait) {
  // The smallest pipe the system allows: it fills after a page.
  ASSERT_GT(fcntl(line_.doorOut, F_SETPIPE_SZ, 4096), 0);
  comm_.OpenHandle(CommHandle());
  const std::string data = Pattern(StdioComm::kBufferBytes);
  Queue(comm_, data);
  // The writer has begun; the pipe holds a page of it, the rest waits.
  ASSERT_TRUE(WaitUntil([&] { return SendUsed(comm_) < StdioComm::kBufferBytes; }, kHangMs));
  EXPECT_GT(SendUsed(comm_), 0);
  auto start = Clock::now();
  EXPECT_FALSE(comm_.DrainOutput(150));
  EXPECT_GE(MsSince(start), 140);
  EXPECT_TRUE(comm_.Carrier());

  // The board reads again: everything arrives and the drain completes.
  std::string atBoard;
  std::thread board([&] { atBoard = ReadBytes(line_.boardRead, data.size(), kHangMs); });
  EXPECT_TRUE(comm_.DrainOutput(kHangMs));
  board.join();
  EXPECT_TRUE(atBoard == data);

  // Full again, then stopped: the writer waits in poll, where the stop
  // reaches it, not inside a write that would hold it.
  Queue(comm_, data);
  ASSERT_TRUE(WaitUntil([&] { return SendUsed(comm_) < StdioComm::kBufferBytes; }, kHangMs));
  start = Clock::now();
  comm_.StopThreads();
  // A writer held inside a write would keep the stop waiting its bound.
  EXPECT_LT(MsSince(start), StdioComm::kStopWaitMs);
}

TEST_F(StdioPipes, InputAlreadyAtItsEndHasNoCarrier) {
  // A board that started the door with nothing on its input.
  CloseIfOpen(line_.boardWrite);
  comm_.OpenHandle(CommHandle());
  EXPECT_TRUE(WaitUntil([&] { return !comm_.Carrier(); }, kPromptMs));
  comm_.SendChar('x');  // must neither crash nor hang
  comm_.StopThreads();
  EXPECT_EQ(comm_.ErrorText.rfind("Error in communications(1), #", 0), 0u) << comm_.ErrorText;
}

TEST_F(StdioPipes, FixedAnswersOfAStandardLine) {
  comm_.OpenHandle(platform::LineHandleFromNumber(7));  // the handle is not used
  EXPECT_EQ(comm_.GetHandle(), platform::AsLine(Stream(line_.doorIn)));
  EXPECT_EQ(comm_.GetBaudRate(), 115200);
  EXPECT_TRUE(comm_.OpenPort(2, 2400, 7, 'E', 2));
  comm_.SetLine(300, 'O', 7, 2);
  std::uint8_t status = 9, modem = 0;
  comm_.GetModemStatus(status, modem);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(modem, 136);
  comm_.SendString(std::string(300, 's'));  // a text holds at most 255
  comm_.FlushOutput(nullptr);
  comm_.SendChar('!');  // where the text ends
  EXPECT_EQ(ReadBytes(line_.boardRead, 256, kHangMs), std::string(255, 's') + "!");
}

TEST_F(StdioPipes, PurgedInputIsGoneAndLaterBytesStillArrive) {
  comm_.OpenHandle(CommHandle());
  ASSERT_TRUE(WriteAll(line_.boardWrite, "old"));
  ASSERT_TRUE(WaitUntil([&] { return RecvUsed(comm_) == 3; }, kHangMs));
  comm_.PurgeInput();
  EXPECT_FALSE(comm_.CharAvailable());
  ASSERT_TRUE(WriteAll(line_.boardWrite, "new"));
  EXPECT_EQ(Take(comm_, 3, kHangMs), "new");
}

}  // namespace
