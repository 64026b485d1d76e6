// Throughput through the door's output path: DoorWrite of a stream with
// 255s in it into a real telnet line (CommCreate(kTelnetLine) and CommOpenHandle on
// the board's end of a loopback TCP pair), a reader thread taking
// everything on the caller's end and checking every byte.  In the same
// run, a plain loop sends the same escaped bytes with large send() calls
// over another loopback pair: the ceiling of the machine.  The door runs
// headless (the console keeps no picture, as when a board starts it) and
// with the console on (the sysop's mirror drawn); runs alternate and
// medians are reported.  Two streams: colour-dense ANSI art, and plain
// text.
//
// A stream is a 1 MiB block written again and again, as a door shows the
// same screens from its own texts; so neither side reads its source from
// main memory.
//
//   throughput_bench [--mib=32] [--runs=3]
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ansi_art.h"
#include "bench_door.h"
#include "comm/dispatch.h"
#include "door/io/output.h"
#include "report.h"
#include "screen/console/model.h"

namespace {

// The least share of the plain loop's rate the door must reach: headless,
// as boards run doors, and with the sysop's console on.
constexpr double kArtShareHeadless = 0.25;
constexpr double kArtShareConsole = 0.15;
constexpr double kTextShareHeadless = 0.50;
constexpr std::size_t kBlockBytes = 1 << 20;
// A door text holds at most 255 characters; the door writes no more at once.
constexpr std::size_t kDoorTextBytes = 255;
// The plain loop's send size.
constexpr std::size_t kPlainSendBytes = 65536;

// What the caller's end must receive: `prefix`, then `block` `repeats` times.
struct Expected {
  std::string_view prefix;
  std::string_view block;
  std::size_t repeats = 0;
  std::size_t Size() const { return prefix.size() + block.size() * repeats; }
  // Whether `size` bytes at `data` are the ones expected from `position` on.
  bool Matches(const char* data, std::size_t size, std::size_t position) const {
    while (size > 0) {
      std::string_view source = prefix;
      std::size_t offset = position;
      if (position >= prefix.size()) {
        source = block;
        offset = (position - prefix.size()) % block.size();
      }
      const std::size_t n = std::min(size, source.size() - offset);
      if (std::memcmp(data, source.data() + offset, n) != 0) return false;
      data += n;
      size -= n;
      position += n;
    }
    return true;
  }
};

struct Received {
  std::size_t bytes = 0;
  bool intact = true;
  long long lastNs = 0;
};

// Takes everything expected from `fd`, checking it as it comes, and notes
// the time the last byte arrived.
void Receive(int fd, const Expected* expected, Received* out) {
  std::vector<char> buffer(1 << 20);
  const std::size_t total = expected->Size();
  while (out->bytes < total) {
    ssize_t n = recv(fd, buffer.data(), std::min(buffer.size(), total - out->bytes), 0);
    if (n <= 0) break;
    if (!expected->Matches(buffer.data(), static_cast<std::size_t>(n), out->bytes))
      out->intact = false;
    out->bytes += static_cast<std::size_t>(n);
  }
  out->lastNs = bench::NowNs();
}

double MegabytesPerSecond(std::size_t bytes, long long ns) {
  return static_cast<double>(bytes) / 1e6 / (static_cast<double>(ns) / 1e9);
}

// MB/s of art through the door, or 0 when the line carried other bytes.
// `console`: the local picture is kept, as when the sysop watches; without
// it the door runs as a board starts it, headless.
double DoorRun(const std::string& art, const std::string& wire, std::size_t repeats, bool console) {
  bench::SocketPair pair = bench::MakeLoopbackPair();
  ConsoleResetModel();
  ConsoleKeepPicture(console);
  CommCreate(kTelnetLine);
  const Expected expected{::expected::kTelnetAnnouncements, wire, repeats};
  Received got;
  std::thread reader(Receive, pair.caller, &expected, &got);
  const long long startNs = bench::NowNs();
  CommOpenHandle(platform::LineHandleFromNumber(pair.board));
  for (std::size_t r = 0; r < repeats; ++r) {
    for (std::string_view rest(art); !rest.empty();) {
      const std::size_t n = std::min(rest.size(), kDoorTextBytes);
      DoorWrite(rest.substr(0, n));
      rest.remove_prefix(n);
    }
  }
  reader.join();
  CommCreate(kLocalLine);  // stops the line's threads; the socket stays the board's
  close(pair.board);
  close(pair.caller);
  if (got.bytes != expected.Size() || !got.intact) {
    std::fprintf(stderr, "throughput_bench: the door's line carried other bytes\n");
    return 0;
  }
  return MegabytesPerSecond(art.size() * repeats, got.lastNs - startNs);
}

// MB/s of art (unescaped, like the door's figure) for the plain loop.
double PlainRun(const std::string& art, const std::string& wire, std::size_t repeats) {
  bench::SocketPair pair = bench::MakeLoopbackPair();
  const Expected expected{"", wire, repeats};
  Received got;
  std::thread reader(Receive, pair.caller, &expected, &got);
  const long long startNs = bench::NowNs();
  for (std::size_t r = 0; r < repeats; ++r) {
    for (std::size_t done = 0; done < wire.size();) {
      const std::size_t n = std::min(wire.size() - done, kPlainSendBytes);
      SendAll(pair.board, wire.data() + done, n);
      done += n;
    }
  }
  reader.join();
  close(pair.board);
  close(pair.caller);
  return MegabytesPerSecond(art.size() * repeats, got.lastNs - startNs);
}

// "median % (min-max)" of door / plain ratios.
std::string Share(std::vector<double> ratios) {
  std::sort(ratios.begin(), ratios.end());
  return bench::Fixed(bench::Median(ratios) * 100, 1) + " % (" +
         bench::Fixed(ratios.front() * 100, 1) + "-" + bench::Fixed(ratios.back() * 100, 1) + ")";
}

// Runs of one stream, each a headless door run, a plain run and a door run
// with the console on, one after another; prints its rows.  `headless` and
// `console` are the least shares of the plain loop each must reach (0: no
// target).
bool Measure(const std::string& name, const std::string& block, std::size_t mib, int runs,
             double headless, double console) {
  const std::string wire = bench::TelnetEscaped(block);
  std::vector<double> door, plain, doorConsole, ratio, ratioConsole;
  for (int i = 0; i < runs; ++i) {
    const double d = DoorRun(block, wire, mib, false);
    const double p = PlainRun(block, wire, mib);
    const double c = DoorRun(block, wire, mib, true);
    if (d == 0 || c == 0) return false;
    door.push_back(d);
    plain.push_back(p);
    doorConsole.push_back(c);
    ratio.push_back(d / p);
    ratioConsole.push_back(c / p);
  }
  const std::string what = name + ", " + std::to_string(mib) + " MiB, " +
                           std::to_string((wire.size() - block.size()) * mib) + " bytes 255";
  const std::string runsText = "median of " + std::to_string(runs) + " runs, min-max";
  const auto target = [](double share) {
    return share > 0 ? ">= " + bench::Fixed(share * 100, 0) + " %" : std::string();
  };
  const auto verdict = [](double share, const std::vector<double>& ratios) {
    return share > 0 ? bench::Verdict(bench::Median(ratios) >= share) : std::string();
  };
  bench::Row("throughput, DoorWrite into the telnet line, headless (" + what + ")",
             bench::Fixed(bench::Median(door), 1) + " MB/s");
  bench::Row("throughput, DoorWrite into the telnet line, console on (" + name + ")",
             bench::Fixed(bench::Median(doorConsole), 1) + " MB/s");
  bench::Row("throughput, plain send() loop, same bytes (" + name + ")",
             bench::Fixed(bench::Median(plain), 1) + " MB/s");
  bench::Row("throughput, door / plain (" + name + ", headless, " + runsText + ")", Share(ratio),
             target(headless), verdict(headless, ratio));
  bench::Row("throughput, door with the console on / plain (" + name + ", " + runsText + ")",
             Share(ratioConsole), target(console), verdict(console, ratioConsole));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = std::stoul(bench::Option(argc, argv, "mib", "32"));
  const int runs = std::stoi(bench::Option(argc, argv, "runs", "3"));
  if (!Measure("ANSI art", bench::AnsiArtStream(kBlockBytes), mib, runs, kArtShareHeadless,
               kArtShareConsole)) {
    return 1;
  }
  if (!Measure("plain text", bench::TextStream(kBlockBytes), mib, runs, kTextShareHeadless, 0)) {
    return 1;
  }
  return 0;
}
