// doorserve, the board stand-in, with a small script in the door's place:
// the script reports what it was given and talks over the inherited socket.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/spawn.h"
#include "support/emulator.h"
#include "support/telnet_peer.h"
#include "support/waiting.h"

namespace fs = std::filesystem;

namespace {

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Plays the door: the node and drop-file directory from /N and /P, the drop
// file itself, then one line from the caller echoed back; exit code 7.
const char kFakeDoor[] = R"(#!/bin/bash
node="${1#/N}"
dir="${2#/P}"
fd=$(sed -n 2p "${dir}door32.sys")
{ printf 'node=%s dir=%s\n' "$node" "$dir"; cat "${dir}door32.sys"; printf 'end\n'; } >&"$fd"
IFS= read -r line <&"$fd"
printf 'got=%s\n' "$line" >&"$fd"
exit 7
)";

class Doorserve : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = fs::path(DOOR_BINARY_DIR) / "doorserve";
    if (!fs::exists(server_)) GTEST_SKIP() << "doorserve is not built";
    work_ = fs::temp_directory_path() /
            ("doorserve-test-" + std::to_string(Clock::now().time_since_epoch().count()));
    fs::create_directories(work_);
    door_ = work_ / "door.sh";
    std::ofstream(door_) << kFakeDoor;
    fs::permissions(door_, fs::perms::owner_all);
  }
  void TearDown() override {
    std::error_code ec;
    if (!work_.empty()) fs::remove_all(work_, ec);
  }

  // doorserve with `args`, through the emulator when the tests run emulated.
  platform::SpawnRequest ServerRequest(const std::vector<std::string>& args) const {
    platform::SpawnRequest request;
    request.path = server_.string();
    request.args = args;
    StartThroughEmulator(request);
    return request;
  }

  // Starts doorserve --once on a free port; returns the port, 0 on failure.
  int StartServer(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {
        "--port", "0", "--once", "--door", door_.string(), "--nodes", (work_ / "nodes").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    platform::SpawnRequest request = ServerRequest(args);
    request.outputPath = (work_ / "out.txt").string();
    int error = 0;
    pid_ = platform::SpawnProcess(request, &error);
    if (!pid_.Valid()) return 0;
    const std::string marker = "listening on 127.0.0.1:";
    const auto start = Clock::now();
    while (MsSince(start) < kHangMs) {
      const std::string out = ReadFile(work_ / "out.txt");
      const auto at = out.find(marker);
      if (at != std::string::npos && out.find('\n', at) != std::string::npos) {
        return std::stoi(out.substr(at + marker.size()));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }

  // The server's exit code, or -1 when it did not end within `ms`.
  int WaitServer(int ms) {
    const auto start = Clock::now();
    int code = -1;
    while (MsSince(start) < ms) {
      if (platform::WaitProcess(pid_, false, &code)) return code;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  fs::path server_;
  fs::path work_;
  fs::path door_;
  platform::ProcessHandle pid_;
};

TEST_F(Doorserve, NegotiatesWritesTheDropFileAndHandsTheSocketToTheDoor) {
  const int port = StartServer({"--minutes", "42"});
  ASSERT_GT(port, 0);
  TelnetPeer peer = TelnetPeer::Connect(port);
  ASSERT_TRUE(peer.Connected());

  const std::string offer = B({255, 251, 1, 255, 251, 3});
  EXPECT_EQ(peer.ReadUntil(offer, kHangMs), offer);
  // The client agrees, offers window size (refused) and already types;
  // the typed line must reach the door untouched.
  ASSERT_TRUE(peer.Send(B({255, 253, 1, 255, 253, 3, 255, 251, 31}) + "hello\n"));
  EXPECT_EQ(peer.ReadUntil(B({255, 254, 31}), kHangMs), B({255, 254, 31}));

  const std::string report = peer.ReadUntil("end\n", kHangMs);
  const std::string nodeDir = (work_ / "nodes" / "node1").string() + "/";
  EXPECT_NE(report.find("node=1 dir=" + nodeDir + "\n"), std::string::npos) << report;
  const std::string drop = ReadFile(nodeDir + "door32.sys");
  EXPECT_NE(report.find(drop), std::string::npos);
  std::istringstream lines(drop);
  std::vector<std::string> line;
  for (std::string l; std::getline(lines, l);) line.push_back(l);
  ASSERT_EQ(line.size(), 11u) << drop;
  EXPECT_EQ(line[0], "2");
  EXPECT_GE(std::stoi(line[1]), 3);
  EXPECT_EQ(line[2], "38400");
  EXPECT_EQ(line[3], "doorserve");
  EXPECT_EQ(line[4], "1");
  EXPECT_EQ(line[5], "Test Caller");
  EXPECT_EQ(line[6], "Test Caller");
  EXPECT_EQ(line[7], "100");
  EXPECT_EQ(line[8], "42");
  EXPECT_EQ(line[10], "1");

  EXPECT_EQ(peer.ReadUntil("got=hello\n", kHangMs), "got=hello\n");
  EXPECT_EQ(WaitServer(kHangMs), 7);
  EXPECT_TRUE(peer.WaitClosed(kHangMs));
  // One line for the call: node, caller, start, duration, how it ended.
  const std::string log = ReadFile(work_ / "out.txt");
  EXPECT_NE(log.find("doorserve: node 1 127.0.0.1:"), std::string::npos) << log;
  EXPECT_NE(log.find("s exit 7 (unknown exit code) headless\n"), std::string::npos) << log;
}

TEST_F(Doorserve, RawHandsTheSocketOverAtOnce) {
  const int port = StartServer({"--raw"});
  ASSERT_GT(port, 0);
  TelnetPeer peer = TelnetPeer::Connect(port);
  ASSERT_TRUE(peer.Connected());
  // The door's report is the first thing on the line: no offer before it.
  const std::string report = peer.ReadUntil("end\n", kHangMs);
  EXPECT_EQ(report.rfind("node=1 dir=", 0), 0u) << report;
  ASSERT_TRUE(peer.Send("typed\n"));
  EXPECT_EQ(peer.ReadUntil("got=typed\n", kHangMs), "got=typed\n");
  EXPECT_EQ(WaitServer(kHangMs), 7);
}

TEST_F(Doorserve, RefusesUnknownOptions) {
  platform::SpawnRequest request = ServerRequest({"--no-such-option"});
  request.outputPath = (work_ / "out.txt").string();
  int error = 0;
  pid_ = platform::SpawnProcess(request, &error);
  ASSERT_TRUE(pid_.Valid());
  EXPECT_EQ(WaitServer(kHangMs), 2);
  EXPECT_NE(ReadFile(work_ / "out.txt").find("usage: doorserve"), std::string::npos);
}

}  // namespace
