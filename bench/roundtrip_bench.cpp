// Key round trip: a caller at the menu presses a key that makes the door
// draw the menu again; the time from sending the key to the last byte of the
// redraw, over many keys.  In the same run, the round trip of a plain echo
// server on loopback that answers each byte with a reply of the same size,
// the floor set by the kernel and the scheduler.  The board's end of the
// door's socket is left with Nagle's algorithm on, as boards leave it: the
// door must turn it off itself, or the last small segment of each redraw
// waits for the caller's delayed acknowledgement.
//
//   roundtrip_bench [--keys=1000] [--door=PATH]
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench_door.h"
#include "report.h"

namespace {

constexpr double kMaxP99Ms = 2.0;
constexpr double kMaxTimesEcho = 10.0;
constexpr int kWaitMs = 5000;
// Not 1-4 (tests) nor 9 (quit): the menu just draws itself again.
constexpr char kRedrawKey = 'x';

// Milliseconds from sending the key to the end of the redraw, per key.
std::vector<double> DoorRoundTrips(bench::DoorUnderTest& node, int keys, std::size_t* replyBytes) {
  std::vector<double> samples;
  samples.reserve(static_cast<std::size_t>(keys));
  std::string got;
  for (int i = 0; i < keys; ++i) {
    got.clear();
    const long long sentNs = bench::NowNs();
    SendAll(node.Caller(), &kRedrawKey, 1);
    if (!bench::ReadUntil(node.Caller(), got, expected::kMenuEnd, kWaitMs)) {
      std::fprintf(stderr, "roundtrip_bench: no redraw after key %d\n", i);
      break;
    }
    samples.push_back(static_cast<double>(bench::NowNs() - sentNs) / 1e6);
    *replyBytes = got.size();
  }
  return samples;
}

// The echo server's thread: for each byte received, one send of `reply`.
void Echo(int fd, std::string reply) {
  char byte = 0;
  for (;;) {
    ssize_t n = recv(fd, &byte, 1, 0);
    if (n <= 0) return;
    SendAll(fd, reply);
  }
}

std::vector<double> EchoRoundTrips(int keys, std::size_t replyBytes) {
  bench::SocketPair pair = bench::MakeLoopbackPair();
  std::string reply(replyBytes, 'm');
  std::thread server(Echo, pair.board, reply);
  std::vector<double> samples;
  samples.reserve(static_cast<std::size_t>(keys));
  std::vector<char> buffer(replyBytes + 1);
  for (int i = 0; i < keys; ++i) {
    const long long sentNs = bench::NowNs();
    SendAll(pair.caller, &kRedrawKey, 1);
    std::size_t have = 0;
    while (have < replyBytes) {
      ssize_t n = recv(pair.caller, buffer.data(), replyBytes - have, 0);
      if (n <= 0) break;
      have += static_cast<std::size_t>(n);
    }
    samples.push_back(static_cast<double>(bench::NowNs() - sentNs) / 1e6);
  }
  shutdown(pair.caller, SHUT_RDWR);
  server.join();
  close(pair.caller);
  close(pair.board);
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  const int keys = std::stoi(bench::Option(argc, argv, "keys", "1000"));
  bench::DoorUnderTest node(bench::DoorBinaryPath(argc, argv));
  if (!node.ReadToMenu(kWaitMs)) {
    std::fprintf(stderr, "roundtrip_bench: the door did not show its menu\n");
    return 1;
  }
  std::size_t replyBytes = 0;
  // Door and echo alternate in halves, so both see the same machine load.
  std::vector<double> door = DoorRoundTrips(node, keys / 2, &replyBytes);
  std::vector<double> echo = EchoRoundTrips(keys / 2, replyBytes);
  std::vector<double> door2 = DoorRoundTrips(node, keys - keys / 2, &replyBytes);
  std::vector<double> echo2 = EchoRoundTrips(keys - keys / 2, replyBytes);
  door.insert(door.end(), door2.begin(), door2.end());
  echo.insert(echo.end(), echo2.begin(), echo2.end());
  const int code = node.Quit(kWaitMs);

  const double doorP50 = bench::Percentile(door, 50), doorP99 = bench::Percentile(door, 99);
  const double echoP50 = bench::Percentile(echo, 50), echoP99 = bench::Percentile(echo, 99);
  const std::string n =
      std::to_string(door.size()) + " keys, " + std::to_string(replyBytes) + "-byte redraw";
  bench::Row("key round trip, door p50 (" + n + ")", bench::Fixed(doorP50 * 1000, 0) + " us");
  bench::Row("key round trip, door p99", bench::Fixed(doorP99 * 1000, 0) + " us", "<= 2000 us",
             bench::Verdict(doorP99 <= kMaxP99Ms));
  bench::Row("key round trip, plain echo p50", bench::Fixed(echoP50 * 1000, 0) + " us");
  bench::Row("key round trip, plain echo p99", bench::Fixed(echoP99 * 1000, 0) + " us");
  bench::Row("key round trip, door / echo at p99", bench::Fixed(doorP99 / echoP99, 1) + " x",
             "<= 10 x", bench::Verdict(doorP99 / echoP99 <= kMaxTimesEcho));
  bench::Row("key round trip, door / echo at p50", bench::Fixed(doorP50 / echoP50, 1) + " x");
  if (door.size() != static_cast<std::size_t>(keys) || code != 0) {
    std::fprintf(stderr, "roundtrip_bench: %zu of %d redraws, exit code %d\n", door.size(), keys,
                 code);
    return 1;
  }
  return 0;
}
