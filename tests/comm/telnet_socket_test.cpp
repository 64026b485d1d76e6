// The telnet line on a connection made with the platform's own socket calls,
// so that it runs under Wine as well as on POSIX: what the socket layer must
// get right under the line's two threads, which wait on the same socket for
// different things (the reader for bytes, the writer for room).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "comm/dispatch.h"
#include "comm/telnet_comm.h"
#include "platform/clock.h"
#include "platform/handle.h"
#include "platform/wait.h"
#include "support/board_door.h"
#include "support/expected_bytes.h"

namespace {

constexpr int kWaitMs = 30000;

// A mark no Plain run holds: one byte of Plain and the next differ by 7.
const std::string kEnd = "<end>";

// Bytes without 255, so what is sent is what arrives; they end with kEnd.
std::string Plain(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    s[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed)) % 255);
  }
  return s + kEnd;
}

class TelnetSocketLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ConnectOnLoopback(caller_, board_);
    ASSERT_TRUE(board_.Handle().Valid());
    CommInstallForTest(&line_, kTelnetLine);
    line_.SetThreadProcs(ReaderThreadEntry, WriterThreadEntry);
    line_.OpenHandle(platform::AsLine(board_.Handle()));
    ASSERT_FALSE(line_.InitFailed) << line_.ErrorText;
    ASSERT_EQ(caller_.ReadUntil(expected::kTelnetAnnouncements), expected::kTelnetAnnouncements);
  }
  void TearDown() override {
    line_.StopThreads();
    CommInstallForTest(nullptr, 0);
  }

  // The door's main thread takes what has arrived, up to `want` bytes.
  std::string Take(std::size_t want) {
    std::string got;
    const std::int64_t deadline = platform::MonotonicMs() + kWaitMs;
    while (got.size() < want && platform::MonotonicMs() < deadline) {
      if (!line_.CharAvailable()) {
        platform::ResetInputWake();
        if (!line_.CharAvailable()) platform::WaitForInput(100);
        continue;
      }
      got.push_back(line_.GetChar());
    }
    return got;
  }

  SocketEnd caller_;
  SocketEnd board_;
  TelnetComm line_;
};

TEST_F(TelnetSocketLine, BytesGoBothWaysAtOnce) {
  const std::string toCaller = Plain(256 * 1024, 1);
  const std::string toDoor = Plain(256 * 1024, 2);
  std::thread callerSends([&] { caller_.Send(toDoor); });
  std::string received;
  std::thread callerReads(
      [&] { received = caller_.ReadUntil(toCaller.substr(toCaller.size() - 64)); });
  std::int32_t sent = 0;
  for (std::size_t at = 0; at < toCaller.size(); at += 4096) {
    line_.SendBlock(toCaller.data() + at, 4096, sent);
    ASSERT_EQ(sent, 4096);
  }
  const std::string got = Take(toDoor.size());
  callerSends.join();
  callerReads.join();
  EXPECT_TRUE(got == toDoor) << got.size();
  EXPECT_TRUE(received == toCaller) << received.size() << " of " << toCaller.size();
}

// The writer finds the socket full while the caller does not read, waits
// for room, and goes on once the caller reads again: nothing lost.  More
// than a socket's send buffer grows to (4 MiB on Linux) and the line's
// queue and staging block together.
TEST_F(TelnetSocketLine, ACallerWhoStopsReadingThenReadsGetsEverything) {
  const std::string bytes =
      Plain(4 * 1024 * 1024 + 2 * (TelnetComm::kSendBufferBytes + TelnetComm::kStagingBytes), 3);
  std::atomic<bool> done{false};
  std::thread door([&] {
    for (std::size_t at = 0; at < bytes.size(); at += 8192) {
      const auto n = static_cast<std::int32_t>(std::min<std::size_t>(8192, bytes.size() - at));
      std::int32_t sent = 0;
      line_.SendBlock(bytes.data() + at, n, sent);
    }
    done = true;
  });
  // The queue fills: the socket took what it could and the writer waits.
  const std::int64_t deadline = platform::MonotonicMs() + kWaitMs;
  while (line_.CanSend(8192) && !done && platform::MonotonicMs() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(done.load()) << bytes.size() << " bytes went out with nobody reading";
  const std::string got = caller_.ReadUntil(kEnd);
  door.join();
  EXPECT_TRUE(got == bytes) << got.size();
}

TEST_F(TelnetSocketLine, TheCallerHangingUpDropsTheCarrier) {
  caller_.Close();
  const std::int64_t deadline = platform::MonotonicMs() + kWaitMs;
  while (line_.Carrier() && platform::MonotonicMs() < deadline) platform::WaitForInput(100);
  EXPECT_FALSE(line_.Carrier());
}

TEST_F(TelnetSocketLine, DroppingDtrHangsUpOnTheCaller) {
  line_.SetDtr(false);
  EXPECT_FALSE(line_.Carrier());
  EXPECT_TRUE(caller_.WaitClosed());
}

// The threads let go of the socket and take it again (as a board's line is
// paused and resumed): the line works as before.
TEST_F(TelnetSocketLine, StoppedAndStartedAgainTheLineStillWorks) {
  line_.PauseCom(false);
  line_.ResumeCom(false);
  std::int32_t sent = 0;
  line_.SendBlock("again", 5, sent);
  EXPECT_EQ(caller_.ReadUntil("again"), "again");
  ASSERT_TRUE(caller_.Send("key"));
  EXPECT_EQ(Take(3), "key");
}

}  // namespace
