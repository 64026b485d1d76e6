// doorserve, the board stand-in, with a small script in the door's place:
// the script reports what it was given and talks over the inherited socket.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/spawn.h"
#include "support/bytes.h"
#include "support/emulator.h"
#include "support/telnet_peer.h"
#include "support/waiting.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Plays the door: the node and drop-file directory from /N and /P, every
// parameter in brackets, the drop file itself, then one line from the
// caller, which says what to do:
//   log CODE WORDS  append the door's call-log line (exit CODE: WORDS) to
//                   the file of /G, and exit with CODE
//   hold            take no notice of SIGHUP, say "holding", and exit 0 at
//                   the next line
//   anything else   echo it back as got=LINE and exit 7
const char kFakeDoor[] = R"(#!/bin/bash
node="${1#/N}"
dir="${2#/P}"
log="${3#/G}"
fd=$(sed -n 2p "${dir}door32.sys")
{ printf 'node=%s dir=%s\nargs=' "$node" "$dir"; printf '[%s]' "$@"; printf '\n'
  cat "${dir}door32.sys"; printf 'end\n'; } >&"$fd"
IFS= read -r line <&"$fd"
case "$line" in
  "log "*)
    set -- $line
    code=$2
    shift 2
    printf '2025-03-14 21:07:55 node %s telnet "Test Caller" 0 min exit %s: %s\n' \
      "$node" "$code" "$*" >>"$log"
    exit "$code";;
  hold)
    trap '' HUP
    printf 'holding\n' >&"$fd"
    IFS= read -r line <&"$fd"
    exit 0;;
esac
printf 'got=%s\n' "$line" >&"$fd"
exit 7
)";

// One doorserve with the script as its door, its output in a file.
class Server {
 public:
  Server(const fs::path& server, const fs::path& work, const std::string& name,
         const std::vector<std::string>& args) {
    out_ = work / (name + ".txt");
    platform::SpawnRequest request;
    request.path = server.string();
    request.args = args;
    request.outputPath = out_.string();
    StartThroughEmulator(request);
    int error = 0;
    pid_ = platform::SpawnProcess(request, &error);
  }
  ~Server() {
    if (!pid_.Valid() || ended_) return;
    platform::StopProcess(pid_, true);
    platform::WaitProcess(pid_, true, nullptr);
  }

  std::string Output() const { return ReadFile(out_); }
  // The port from the "listening on" line; 0 when it never came.
  int Port() const {
    const std::string marker = "listening on 127.0.0.1:";
    int port = 0;
    WaitUntil(
        [&] {
          const std::string out = Output();
          const auto at = out.find(marker);
          if (at == std::string::npos || out.find('\n', at) == std::string::npos) return false;
          port = std::stoi(out.substr(at + marker.size()));
          return true;
        },
        kHangMs);
    return port;
  }
  // Waits until the output holds `text`.
  bool Says(const std::string& text) const {
    return WaitUntil([&] { return Output().find(text) != std::string::npos; }, kHangMs);
  }
  // The exit code, or -1 when it did not end within `ms`.
  int Wait(int ms) {
    int code = -1;
    if (WaitUntil([&] { return platform::WaitProcess(pid_, false, &code); }, ms)) {
      ended_ = true;
      return code;
    }
    return -1;
  }
  void Kill() {
    platform::StopProcess(pid_, true);
    Wait(kHangMs);
  }

 private:
  fs::path out_;
  platform::ProcessHandle pid_;
  bool ended_ = false;
};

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

  // doorserve on a free port with the script and the nodes in the work
  // directory, and `extra` options.
  std::unique_ptr<Server> Start(const std::string& name, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--port",       "0",       "--door",
                                     door_.string(), "--nodes", (work_ / "nodes").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<Server>(server_, work_, name, args);
  }

  fs::path server_;
  fs::path work_;
  fs::path door_;
};

TEST_F(Doorserve, NegotiatesWritesTheDropFileAndHandsTheSocketToTheDoor) {
  auto server = Start("out", {"--once", "--minutes", "42", "--door-args", " /A\t-Xy  z "});
  const int port = server->Port();
  ASSERT_GT(port, 0) << server->Output();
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
  // The door's own call log in the node directory, then --door-args
  // split on blanks.
  EXPECT_NE(report.find("args=[/N1][/P" + nodeDir + "][/G" + nodeDir + "call.log][/A][-Xy][z]\n"),
            std::string::npos)
      << report;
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
  EXPECT_EQ(server->Wait(kHangMs), 7);
  EXPECT_TRUE(peer.WaitClosed(kHangMs));
  // A line when the call came, one when it ended: node, caller, start,
  // duration, how it ended.
  const std::string log = server->Output();
  EXPECT_NE(log.find("doorserve: node 1 127.0.0.1:"), std::string::npos) << log;
  EXPECT_NE(log.find(" connected\n"), std::string::npos) << log;
  EXPECT_LT(log.find(" connected\n"), log.find(" exit 7 ")) << log;
  EXPECT_NE(log.find("s exit 7 (unknown exit code) headless\n"), std::string::npos) << log;
}

TEST_F(Doorserve, RawHandsTheSocketOverAtOnce) {
  auto server = Start("out", {"--once", "--raw"});
  const int port = server->Port();
  ASSERT_GT(port, 0);
  TelnetPeer peer = TelnetPeer::Connect(port);
  ASSERT_TRUE(peer.Connected());
  // The door's report is the first thing on the line: no offer before it.
  const std::string report = peer.ReadUntil("end\n", kHangMs);
  EXPECT_EQ(report.rfind("node=1 dir=", 0), 0u) << report;
  ASSERT_TRUE(peer.Send("typed\n"));
  EXPECT_EQ(peer.ReadUntil("got=typed\n", kHangMs), "got=typed\n");
  EXPECT_EQ(server->Wait(kHangMs), 7);
}

// A refused option is named with what is wrong, and nothing is served.
TEST_F(Doorserve, RefusedOptionsSayWhy) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"--port", "99999"}, "doorserve: --port 99999: port must be 1 to 65535"},
      {{"--no-such-option"}, "doorserve: unknown option --no-such-option\n"},
      {{"--door", (work_ / "none").string()},
       "doorserve: --door " + (work_ / "none").string() + ": no such file"},
  };
  for (const Case& c : cases) {
    Server server(server_, work_, "refused", c.args);
    EXPECT_EQ(server.Wait(kHangMs), 2);
    const std::string out = server.Output();
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_NE(out.find("(doorserve --help lists the options)\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("listening"), std::string::npos) << out;
  }
}

// The door's own line in its call log names how the call ended; without
// one, or with one that is not this end's, the exit code does.
TEST_F(Doorserve, TheDoorsCallLogNamesTheOutcome) {
  auto server = Start("out", {"--raw"});
  const int port = server->Port();
  ASSERT_GT(port, 0);
  struct Case {
    const char* says;  // what the caller tells the script
    const char* logged;
  };
  const Case cases[] = {
      {"log 0 time up", "s exit 0 (time up) headless\n"},
      {"log 69 kicked", "s exit 69 (kicked) headless\n"},
      {"nothing", "s exit 7 (unknown exit code) headless\n"},
  };
  for (const Case& c : cases) {
    TelnetPeer peer = TelnetPeer::Connect(port);
    ASSERT_TRUE(peer.Connected());
    peer.ReadUntil("end\n", kHangMs);
    ASSERT_TRUE(peer.Send(std::string(c.says) + "\n"));
    EXPECT_TRUE(peer.WaitClosed(kHangMs)) << c.says;
    EXPECT_TRUE(server->Says(c.logged)) << server->Output();
  }
  // Read and gone: the next call on the node starts without it.
  EXPECT_FALSE(fs::exists(work_ / "nodes" / "node1" / "call.log"));
}

// The lock of a node is held by its door: a node whose door still runs is
// not given to a caller of another doorserve, even after the doorserve
// that started that door was killed.
TEST_F(Doorserve, ANodeWhoseDoorRunsIsNotGivenAgain) {
  auto first = Start("first", {"--raw"});
  ASSERT_GT(first->Port(), 0);
  TelnetPeer holder = TelnetPeer::Connect(first->Port());
  ASSERT_TRUE(holder.Connected());
  EXPECT_NE(holder.ReadUntil("end\n", kHangMs).find("node=1 "), std::string::npos);
  ASSERT_TRUE(holder.Send("hold\n"));
  ASSERT_EQ(holder.ReadUntil("holding\n", kHangMs), "holding\n");
  first->Kill();

  auto second = Start("second", {"--raw"});
  ASSERT_GT(second->Port(), 0);
  TelnetPeer next = TelnetPeer::Connect(second->Port());
  EXPECT_NE(next.ReadUntil("end\n", kHangMs).find("node=2 "), std::string::npos);
  EXPECT_TRUE(second->Says("doorserve: node 2 127.0.0.1:"));

  // The held door ends: its node is free again.
  ASSERT_TRUE(holder.Send("bye\n"));
  EXPECT_TRUE(holder.WaitClosed(kHangMs));
  TelnetPeer last = TelnetPeer::Connect(second->Port());
  EXPECT_NE(last.ReadUntil("end\n", kHangMs).find("node=1 "), std::string::npos);
}

}  // namespace
