// The descriptor calls under the standard input/output line: what a read,
// a write and a wait report for the ends a board can hand over.
#include "platform/stdio_line.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/event.h"
#include "support/waiting.h"

namespace {

// The test's descriptors as the line's streams and ends; -1 is none.
platform::StreamHandle Stream(int fd) {
  return fd < 0 ? platform::StreamHandle() : platform::StreamHandle::FromNative(fd);
}
platform::StdioEnd End(int fd) { return platform::StdioEndOf(Stream(fd)); }

struct Pipe {
  int readEnd = -1;
  int writeEnd = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
    readEnd = fds[0];
    writeEnd = fds[1];
  }
  ~Pipe() {
    for (int fd : {readEnd, writeEnd}) {
      if (fd >= 0) close(fd);
    }
  }
  void CloseRead() {
    close(readEnd);
    readEnd = -1;
  }
  void CloseWrite() {
    close(writeEnd);
    writeEnd = -1;
  }
};

TEST(StdioLineCalls, KnowsASocketFromOtherDescriptors) {
  Pipe pipe;
  int s[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s), 0);
  EXPECT_TRUE(End(s[0]).socket);
  EXPECT_FALSE(End(pipe.readEnd).socket);
  EXPECT_FALSE(End(-1).socket);
  close(s[0]);
  close(s[1]);
}

TEST(StdioLineCalls, ReadReportsBytesThenTheEnd) {
  Pipe pipe;
  ASSERT_EQ(write(pipe.writeEnd, "ab", 2), 2);
  pipe.CloseWrite();
  const platform::StdioEnd end = End(pipe.readEnd);
  char block[8];
  platform::IoResult r = platform::StdioRead(end, block, sizeof block);
  EXPECT_EQ(r.error, platform::IoError::None);
  EXPECT_EQ(std::string(block, static_cast<std::size_t>(r.count)), "ab");
  r = platform::StdioRead(end, block, sizeof block);  // the end: nothing moved, no failure
  EXPECT_EQ(r.error, platform::IoError::None);
  EXPECT_EQ(r.count, 0);
  r = platform::StdioRead(End(-1), block, sizeof block);
  EXPECT_EQ(r.error, platform::IoError::Other);
  EXPECT_EQ(r.code, EBADF);
}

TEST(StdioLineCalls, OneWriteToAPipeTakesAtMostOneChunk) {
  Pipe pipe;
  const std::string big(3 * static_cast<std::size_t>(platform::StdioWriteChunk()), 'w');
  const platform::IoResult r =
      platform::StdioWrite(End(pipe.writeEnd), big.data(), static_cast<int>(big.size()));
  EXPECT_EQ(r.error, platform::IoError::None);
  EXPECT_EQ(r.count, platform::StdioWriteChunk());
}

TEST(StdioLineCalls, BrokenPipeIsAResultNotASignal) {
  struct sigaction plain {};
  struct sigaction saved {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(SIGPIPE, &plain, &saved);
  Pipe pipe;
  pipe.CloseRead();
  platform::IoResult r;
  std::thread writer([&] {
    platform::StdioNoBrokenPipeSignal();
    r = platform::StdioWrite(End(pipe.writeEnd), "x", 1);
  });
  writer.join();
  sigaction(SIGPIPE, &saved, nullptr);
  EXPECT_EQ(r.error, platform::IoError::Gone);
  EXPECT_EQ(r.code, EPIPE);
}

TEST(StdioLineCalls, WaitsReportWhatHappened) {
  Pipe in;
  Pipe out;
  platform::Event wake;
  ASSERT_TRUE(wake.Create(false));

  auto start = Clock::now();
  EXPECT_EQ(platform::WaitStdioInput(End(in.readEnd), End(out.writeEnd), &wake, 100), 0);
  EXPECT_GE(MsSince(start), 90);

  ASSERT_EQ(write(in.writeEnd, "i", 1), 1);
  EXPECT_EQ(platform::WaitStdioInput(End(in.readEnd), End(out.writeEnd), &wake, 1000),
            platform::kStdioInputReady);
  EXPECT_EQ(platform::WaitStdioInput(End(-1), End(out.writeEnd), &wake, 50), 0);  // input left out

  wake.Set();
  EXPECT_EQ(platform::WaitStdioInput(End(-1), End(out.writeEnd), &wake, 1000),
            platform::kStdioWakeSet);
  EXPECT_EQ(platform::WaitStdioOutput(End(out.writeEnd), &wake, 1000),
            platform::kStdioOutputReady | platform::kStdioWakeSet);
  wake.Reset();

  out.CloseRead();
  EXPECT_EQ(platform::WaitStdioInput(End(-1), End(out.writeEnd), &wake, 1000),
            platform::kStdioOutputGone);
}

TEST(StdioLineCalls, ReleasedEndsStayTakenByTheNullDevice) {
  Pipe in;
  Pipe out;
  platform::StdioReleaseEnds(Stream(in.readEnd), Stream(out.writeEnd));
  // The board's ends see the door gone...
  char c = 0;
  EXPECT_EQ(read(out.readEnd, &c, 1), 0);
  // ...while the door's numbers now read the end and swallow writes.
  EXPECT_EQ(read(in.readEnd, &c, 1), 0);
  EXPECT_EQ(write(out.writeEnd, "x", 1), 1);
}

}  // namespace
