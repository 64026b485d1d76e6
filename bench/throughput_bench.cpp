// Throughput through the door's output path: DoorWrite of an ANSI-art
// stream (with 255s) into a real telnet line (CommCreate(2) and
// CommOpenHandle on the board's end of a loopback TCP pair), a reader thread
// taking everything on the caller's end.  In the same run, a plain loop
// sends the same escaped bytes with large send() calls over another loopback
// pair: the ceiling of the machine.  Runs alternate; medians are reported.
//
//   throughput_bench [--mib=32] [--runs=3]
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ansi_art.h"
#include "comm/dispatch.h"
#include "door/io/output.h"
#include "door_launch.h"
#include "report.h"
#include "screen/console.h"

namespace {

constexpr double kMinShareOfPlain = 0.10;
constexpr std::int32_t kTelnetKind = 2;
// A door text holds at most 255 characters; the door writes no more at once.
constexpr std::size_t kDoorTextBytes = 255;
// The plain loop's send size.
constexpr std::size_t kPlainSendBytes = 65536;

// Takes `expected` bytes from `fd` straight into `into` (as cheap a reader
// as there can be, so that it never is what limits either run) and notes
// the time the last one arrived.
struct Received {
  std::size_t bytes = 0;
  long long lastNs = 0;
};

void Receive(int fd, char* into, std::size_t expected, Received* out) {
  while (out->bytes < expected) {
    ssize_t n = recv(fd, into + out->bytes, expected - out->bytes, 0);
    if (n <= 0) break;
    out->bytes += static_cast<std::size_t>(n);
  }
  out->lastNs = bench::NowNs();
}

// MB/s through the door, or 0 when the bytes that came were not the ones
// expected.
double DoorRun(const std::string& art, const std::string& wire) {
  bench::SocketPair pair = bench::MakeLoopbackPair();
  ConsoleResetModel();
  CommCreate(kTelnetKind);
  Received got;
  const std::string expected = bench::Announcement() + wire;
  std::string into(expected.size(), '\0');
  std::thread reader(Receive, pair.caller, into.data(), expected.size(), &got);
  const long long startNs = bench::NowNs();
  CommOpenHandle(pair.board);
  std::string_view rest(art);
  while (!rest.empty()) {
    const std::size_t n = std::min(rest.size(), kDoorTextBytes);
    DoorWrite(rest.substr(0, n));
    rest.remove_prefix(n);
  }
  reader.join();
  CommCreate(0);  // stops the line's threads; the socket stays the board's
  close(pair.board);
  close(pair.caller);
  if (got.bytes != expected.size() || into != expected) {
    std::fprintf(stderr, "throughput_bench: the door's line carried other bytes\n");
    return 0;
  }
  return static_cast<double>(art.size()) / 1e6 / (static_cast<double>(got.lastNs - startNs) / 1e9);
}

// MB/s (of unescaped text, like the door's figure) for the plain loop.
double PlainRun(const std::string& art, const std::string& wire) {
  bench::SocketPair pair = bench::MakeLoopbackPair();
  Received got;
  std::string into(wire.size(), '\0');
  std::thread reader(Receive, pair.caller, into.data(), wire.size(), &got);
  const long long startNs = bench::NowNs();
  for (std::size_t done = 0; done < wire.size();) {
    const std::size_t n = std::min(wire.size() - done, kPlainSendBytes);
    bench::SendAll(pair.board, wire.data() + done, n);
    done += n;
  }
  reader.join();
  close(pair.board);
  close(pair.caller);
  return static_cast<double>(art.size()) / 1e6 / (static_cast<double>(got.lastNs - startNs) / 1e9);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = static_cast<std::size_t>(std::stoul(bench::Option(argc, argv, "mib", "32")));
  const int runs = std::stoi(bench::Option(argc, argv, "runs", "3"));
  const std::string art = bench::AnsiArtStream(mib << 20);
  const std::string wire = bench::TelnetEscaped(art);
  std::vector<double> door, plain, ratio;
  for (int i = 0; i < runs; ++i) {
    const double d = DoorRun(art, wire);
    const double p = PlainRun(art, wire);
    if (d == 0) return 1;
    door.push_back(d);
    plain.push_back(p);
    ratio.push_back(d / p);
  }
  const double share = bench::Median(ratio);
  const std::string what = std::to_string(mib) + " MiB, " +
                           std::to_string(wire.size() - art.size()) + " bytes 255";
  bench::Row("throughput, DoorWrite into the telnet line (" + what + ")",
             bench::Fixed(bench::Median(door), 1) + " MB/s");
  bench::Row("throughput, plain send() loop, same bytes", bench::Fixed(bench::Median(plain), 1) + " MB/s");
  bench::Row("throughput, door / plain (median of " + std::to_string(runs) + " paired runs)",
             bench::Fixed(share * 100, 1) + " %", ">= 10 %", bench::Verdict(share >= kMinShareOfPlain));
  return 0;
}
