// doorserve, the board stand-in, serving a telnet caller with the built
// door: it negotiates, writes door32.sys and starts the door with the
// connection's socket inherited, as a board does (on Windows with
// CreateProcess and the socket in the child's handle list), and ends with
// the door's exit code.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/socket.h"
#include "platform/spawn.h"
#include "support/board_door.h"
#include "support/emulator.h"
#include "support/expected_bytes.h"

namespace {

constexpr int kWaitMs = 30000;

class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    door_.WriteFile("ansi.cfg", "4\n.\nSysOp\nThe Test BBS\n");
    platform::SpawnRequest request;
    request.path = std::string(DOOR_BINARY_DIR) + "/doorserve" + DOOR_EXE_SUFFIX;
    request.args = {"--port",
                    "0",
                    "--once",
                    "--door",
                    StartableFromEmulated(door_.Program().string()),
                    "--nodes",
                    (door_.Dir() / "nodes").string()};
    request.outputPath = (door_.Dir() / "serve.txt").string();
    StartThroughEmulator(request);
    int error = 0;
    server_ = platform::SpawnProcess(request, &error);
    ASSERT_TRUE(server_.Valid()) << error;
    const int port = ListeningPort();
    ASSERT_GT(port, 0) << ServerOutput();
    caller_.Adopt(platform::ConnectTcp("127.0.0.1", port, kWaitMs, &error));
    ASSERT_TRUE(caller_.Handle().Valid()) << error;
  }

  // A doorserve still running (a test that failed) is asked to end, then
  // ended.
  void TearDown() override {
    caller_.Close();
    if (ended_ || ServerExitCode(kWaitMs) >= 0) return;
    platform::StopProcess(server_, false);
    if (ServerExitCode(kWaitMs) >= 0) return;
    platform::StopProcess(server_, true);
    ServerExitCode(kWaitMs);
  }

  // The port from doorserve's "listening on 127.0.0.1:PORT" line.
  int ListeningPort() {
    const std::string marker = "listening on 127.0.0.1:";
    const std::int64_t deadline = platform::MonotonicMs() + kWaitMs;
    while (platform::MonotonicMs() < deadline) {
      const std::string out = ServerOutput();
      const auto at = out.find(marker);
      if (at != std::string::npos && out.find('\n', at) != std::string::npos) {
        return std::stoi(out.substr(at + marker.size()));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }

  std::string ServerOutput() const { return ReadWholeFile(door_.Dir() / "serve.txt"); }

  // doorserve's exit code (the door's), -1 when it did not end within `ms`.
  int ServerExitCode(int ms = kWaitMs) {
    const std::int64_t deadline = platform::MonotonicMs() + ms;
    while (platform::MonotonicMs() < deadline) {
      int code = 0;
      if (platform::WaitProcess(server_, false, &code)) {
        ended_ = true;
        return code;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  ProgramCopy door_{"ansi"};
  platform::ProcessHandle server_;
  SocketEnd caller_;
  bool ended_ = false;
};

TEST_F(Launcher, ServesACallerTheMenuAScreenAndEndsWithTheDoorsCode) {
  const std::string opening = caller_.ReadUntil(expected::kMenuEnd, kWaitMs);
  EXPECT_NE(opening.find(expected::kMenu), std::string::npos) << opening;
  ASSERT_TRUE(caller_.Send("1"));
  EXPECT_EQ(caller_.ReadUntil(expected::kPause, kWaitMs), expected::kAnsiScreen);
  ASSERT_TRUE(caller_.Send("x"));
  caller_.ReadUntil(expected::kMenuEnd, kWaitMs);
  ASSERT_TRUE(caller_.Send("9"));
  EXPECT_EQ(ServerExitCode(), 0) << ServerOutput();
  EXPECT_TRUE(caller_.WaitClosed(kWaitMs));
}

TEST_F(Launcher, ACallerWhoHangsUpEndsTheDoorWithCode10) {
  caller_.ReadUntil(expected::kMenuEnd, kWaitMs);
  caller_.Close();
  EXPECT_EQ(ServerExitCode(), 10) << ServerOutput();
}

}  // namespace
