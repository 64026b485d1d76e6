// doorserve: plays the board on this machine.  It listens on 127.0.0.1,
// and for each caller negotiates telnet as a board's server does at login,
// writes a door32.sys into a node directory and starts the door on the
// connection, the socket inherited.
//
//   doorserve [--port N] [--bind ADDR] [--nodes DIR] [--door PATH]
//             [--minutes N] [--door-log FILE] [--once]
//
// --port 0 picks a free port; the port in use is always printed on stdout as
// "listening on ADDR:PORT".  --once serves one caller, waits for the door and
// exits with the door's exit code.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/error_text.h"
#include "platform/process.h"
#include "platform/socket.h"
#include "platform/spawn.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251;
constexpr std::uint8_t kSb = 250, kSe = 240;
constexpr std::uint8_t kEcho = 1, kSuppressGoAhead = 3;

// The negotiation ends after this much quiet from the client, and in any
// case after the longer bound, so a silent or chatty client cannot hold the
// door back.
constexpr int kNegotiationQuietMs = 300;
constexpr int kNegotiationMaxMs = 2000;
// How much of the client's opening is looked at in one go; a subnegotiation
// longer than this is dropped whole.
constexpr int kPeekBytes = 512;
// After the door has ended: how long the caller may still send before the
// connection is closed (closing with unread bytes would reset it and could
// lose the door's last output).
constexpr int kLingerMs = 500;
constexpr int kAcceptWaitMs = 500;

struct Options {
  int port = 2323;
  std::string bind = "127.0.0.1";
  std::string nodes;
  std::string door;
  int minutes = 60;
  std::string doorLog;
  bool once = false;
};

struct Child {
  platform::SocketHandle connection;
  fs::path nodeDir;
};

void Usage() {
  std::cerr << "usage: doorserve [--port N] [--bind ADDR] [--nodes DIR] [--door PATH]\n"
               "                 [--minutes N] [--door-log FILE] [--once]\n";
}

bool ParseNumber(const std::string& text, int& out) {
  try {
    std::size_t used = 0;
    int value = std::stoi(text, &used);
    if (used != text.size()) return false;
    out = value;
    return true;
  } catch (...) { return false; }
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--once") {
      o.once = true;
    } else if (arg == "--port") {
      if (!value(v) || !ParseNumber(v, o.port) || o.port < 0 || o.port > 65535) return false;
    } else if (arg == "--minutes") {
      if (!value(v) || !ParseNumber(v, o.minutes)) return false;
    } else if (arg == "--bind") {
      if (!value(o.bind)) return false;
    } else if (arg == "--nodes") {
      if (!value(o.nodes)) return false;
    } else if (arg == "--door") {
      if (!value(o.door)) return false;
    } else if (arg == "--door-log") {
      if (!value(o.doorLog)) return false;
    } else {
      return false;
    }
  }
  return true;
}

void SendBytes(platform::SocketHandle fd, std::initializer_list<std::uint8_t> bytes) {
  const std::vector<std::uint8_t> v(bytes);
  platform::SocketSendAll(fd, v.data(), static_cast<int>(v.size()), kNegotiationQuietMs);
}

// The reply to one option command of the client.  We will echo and
// suppress go-ahead; we ask the client for nothing but to suppress go-ahead.
void Reply(platform::SocketHandle fd, std::uint8_t command, std::uint8_t option) {
  const bool ours = option == kEcho || option == kSuppressGoAhead;
  switch (command) {
    case kDo:
      if (!ours) SendBytes(fd, {kIac, kWont, option});
      break;
    case kDont: SendBytes(fd, {kIac, kWont, option}); break;
    case kWill: SendBytes(fd, {kIac, option == kSuppressGoAhead ? kDo : kDont, option}); break;
    default:  // WONT: nothing was asked of the client, nothing to answer
      break;
  }
}

// Length of the complete command at the front of `b`, 0 when it is not
// complete yet.  `b[0]` is IAC.
std::size_t CommandLength(const std::uint8_t* b, std::size_t n) {
  if (n < 2) return 0;
  const std::uint8_t command = b[1];
  if (command >= kWill && command <= kDont) return n >= 3 ? 3 : 0;
  if (command != kSb) return 2;
  for (std::size_t i = 2; i + 1 < n; ++i) {
    if (b[i] == kIac && b[i + 1] == kSe) return i + 2;
  }
  return n >= static_cast<std::size_t>(kPeekBytes) ? n : 0;
}

// Offers echo and suppress-go-ahead, so a plain telnet client sends every
// key at once, and answers the client's replies until it is quiet.  Only
// commands are taken from the socket: the first data byte stays for the door.
void Negotiate(platform::SocketHandle fd) {
  SendBytes(fd, {kIac, kWill, kEcho, kIac, kWill, kSuppressGoAhead});
  const std::int64_t end = platform::MonotonicMs() + kNegotiationMaxMs;
  std::uint8_t buf[kPeekBytes];
  for (;;) {
    const std::int64_t left = end - platform::MonotonicMs();
    if (left <= 0) return;
    const int wait = left < kNegotiationQuietMs ? static_cast<int>(left) : kNegotiationQuietMs;
    if (platform::WaitSocket(fd, false, nullptr, wait) == 0) return;
    const platform::IoResult peeked = platform::SocketPeek(fd, buf, kPeekBytes);
    if (peeked.count <= 0) return;  // closed, failed, or nothing after all
    std::size_t at = 0;
    const auto n = static_cast<std::size_t>(peeked.count);
    while (at < n && buf[at] == kIac) {
      if (n - at >= 2 && buf[at + 1] == kIac) break;  // a data byte 255
      const std::size_t len = CommandLength(buf + at, n - at);
      if (len == 0) break;
      if (len == 3) Reply(fd, buf[at + 1], buf[at + 2]);
      at += len;
    }
    if (at > 0) platform::SocketReceive(fd, buf, static_cast<int>(at));
    if (at < n && buf[at] != kIac) return;  // the caller's own keys: the door's
    if (at == 0 && n >= 2) return;          // IAC IAC: data as well
  }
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

// Tells the caller that nothing more comes, lets it say what it still had
// to say for a moment, then closes.
void LingeringClose(platform::SocketHandle fd) {
  platform::SocketShutdownSend(fd);
  const std::int64_t end = platform::MonotonicMs() + kLingerMs;
  std::uint8_t sink[4096];
  for (;;) {
    const std::int64_t left = end - platform::MonotonicMs();
    if (left <= 0) break;
    if (platform::WaitSocket(fd, false, nullptr, static_cast<int>(left)) == 0) break;
    if (platform::SocketReceive(fd, sink, sizeof sink).count <= 0) break;
  }
  platform::SocketClose(fd);
}

fs::path MakeTempNodes() {
  std::random_device random;
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "doorserve-%08x", static_cast<unsigned>(random()));
    fs::path dir = (ec ? fs::path("/tmp") : base) / name;
    if (fs::create_directory(dir, ec)) return dir;
  }
  return {};
}

// Starts the door for one caller; the child, or none.
platform::ProcessHandle StartDoor(const Options& o, const fs::path& nodes,
                                  platform::SocketHandle connection, int node, Child& child) {
  Negotiate(connection);
  child.connection = connection;
  child.nodeDir = nodes / ("node" + std::to_string(node));
  std::error_code ec;
  fs::create_directories(child.nodeDir, ec);
  if (ec || !WriteDoor32(child.nodeDir, platform::AsLine(connection), node, o.minutes)) {
    std::cerr << "doorserve: cannot write " << (child.nodeDir / "door32.sys").string() << "\n";
    return platform::ProcessHandle();
  }
  platform::SpawnRequest request;
  request.path = o.door;
  request.args = {"/N" + std::to_string(node), "/P" + child.nodeDir.string() + "/"};
  request.keepSocket = connection;
  request.outputPath = o.doorLog;
  int error = 0;
  const platform::ProcessHandle pid = platform::SpawnProcess(request, &error);
  if (!pid.Valid()) {
    std::cerr << "doorserve: cannot start " << o.door << ": " << platform::ErrorMessage(error)
              << "\n";
  }
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    Usage();
    return 2;
  }
  if (o.door.empty()) {
    o.door = (fs::path(platform::ProgramFilePath()).parent_path() / "ansi").string();
  }
  const bool tempNodes = o.nodes.empty();
  const fs::path nodes = tempNodes ? MakeTempNodes() : fs::path(o.nodes);
  if (nodes.empty()) {
    std::cerr << "doorserve: cannot make a node directory\n";
    return 1;
  }

  int error = 0;
  int port = 0;
  const platform::SocketHandle listener = platform::ListenTcp(o.bind, o.port, &port, &error);
  if (!listener.Valid()) {
    std::cerr << "doorserve: cannot listen on " << o.bind << ":" << o.port << ": "
              << platform::ErrorMessage(error) << "\n";
    return 1;
  }
  std::cout << "listening on " << o.bind << ":" << port << std::endl;

  std::map<platform::ProcessHandle, Child> children;
  int nextNode = 1;
  for (;;) {
    int code = 0;
    for (platform::ProcessHandle pid; (pid = platform::WaitAnyProcess(false, &code)).Valid();) {
      auto it = children.find(pid);
      if (it == children.end()) continue;
      LingeringClose(it->second.connection);
      std::error_code ec;
      if (tempNodes) fs::remove_all(it->second.nodeDir, ec);
      children.erase(it);
    }
    const platform::SocketHandle connection = platform::AcceptTcp(listener, kAcceptWaitMs, &error);
    if (!connection.Valid()) continue;
    Child child;
    const int node = nextNode++;
    const platform::ProcessHandle pid = StartDoor(o, nodes, connection, node, child);
    if (!pid.Valid()) {
      LingeringClose(connection);
      if (o.once) return 1;
      continue;
    }
    if (!o.once) {
      children[pid] = child;
      continue;
    }
    platform::SocketClose(listener);
    platform::WaitProcess(pid, true, &code);
    LingeringClose(connection);
    if (tempNodes) {
      std::error_code ec;
      fs::remove_all(nodes, ec);
    }
    return code;
  }
}
