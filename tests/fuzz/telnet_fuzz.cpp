// Fuzz target for the telnet byte rules.  Any received stream, cut into
// receives anywhere, must filter exactly as the unsplit stream does and never
// grow; no option is answered more often than its brake allows in the time
// the stream took; escaping any data into any room must never split a
// doubled 255 or write past the room, and filtering the escaped bytes gives
// the data back, each Enter (CR NUL, CR LF) as its CR alone.  While the
// door asks about the caller's terminal, the answers are still whole
// commands (and the names' SEND, one more than the names at most), and
// what was told stays within its bounds, whole or split alike.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "comm/telnet_filter.h"
#include "fuzz/fuzz_check.h"

namespace {

using telnet::OptionBrakes;

// The brakes' clock: each reading is g_stepMs later than the one before
// (0: the whole stream arrives in one instant), from 0 at every filter's
// start, so the whole and the split stream see the same times.
std::int64_t g_stepMs = 0;
std::int64_t g_nowMs = 0;
std::int64_t FuzzClock() { return g_nowMs += g_stepMs; }

struct Result {
  std::vector<std::uint8_t> data;
  std::string answers;
  std::int64_t elapsedMs = 0;  // on the brakes' clock
  TerminalTold told;
};

// Filters `bytes` in receives whose sizes come from `cuts` (cycled); with
// `ask`, after the door has asked about the caller's terminal.
Result Filter(const std::uint8_t* bytes, std::size_t size, const std::vector<std::size_t>& cuts,
              bool ask = false) {
  g_nowMs = 0;
  telnet::ReceiveFilter filter;
  Result r;
  if (ask) filter.AskTerminal(r.answers);
  std::size_t at = 0;
  std::size_t turn = 0;
  std::vector<std::uint8_t> block(size);
  while (at < size) {
    std::size_t n = cuts.empty() ? size : 1 + cuts[turn++ % cuts.size()] % 64;
    if (n > size - at) n = size - at;
    std::vector<std::uint8_t> piece(bytes + at, bytes + at + n);
    const std::size_t answersBefore = r.answers.size();
    const std::size_t kept = filter.Feed(piece.data(), n, piece.data(), r.answers);
    Check(kept <= n);
    // One answer per request: a request that began in an earlier receive
    // needs one more byte here, every other one three (a name's SEND, six
    // bytes, answers a name of six bytes or a WILL of three).
    Check(r.answers.size() - answersBefore <= (ask ? 6 : 3) * (1 + n / 3));
    r.data.insert(r.data.end(), piece.begin(), piece.begin() + static_cast<long>(kept));
    at += n;
  }
  r.elapsedMs = g_nowMs;
  r.told = filter.Told();
  return r;
}

// The commands the door sent while it asked: option commands, and SEND
// for the next name; returns how many SENDs.
std::size_t CheckAskingAnswers(const std::string& answers) {
  std::size_t sends = 0;
  for (std::size_t i = 0; i < answers.size();) {
    Check(i + 3 <= answers.size() && static_cast<std::uint8_t>(answers[i]) == telnet::kIac);
    const auto verb = static_cast<std::uint8_t>(answers[i + 1]);
    if (verb == telnet::kSb) {
      Check(answers.compare(i, 6, "\xff\xfa\x18\x01\xff\xf0") == 0);
      ++sends;
      i += 6;
      continue;
    }
    Check(verb >= telnet::kWill && verb <= telnet::kDont);
    i += 3;
  }
  return sends;
}

// The data as the receiving side keeps it: a NUL or LF right after a CR is
// the second half of an Enter and goes.
std::vector<std::uint8_t> EnterAsCr(const std::uint8_t* bytes, std::size_t size) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < size; ++i) {
    const bool secondHalf = (bytes[i] == 0 || bytes[i] == '\n') && i > 0 && bytes[i - 1] == '\r';
    if (!secondHalf) out.push_back(bytes[i]);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  telnet::SetBrakeClockForTest(FuzzClock);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the receive sizes, the escaping room, how fast
  // the brakes' clock runs and (0x80) a door that asks about the caller's
  // terminal as well.
  const std::uint8_t control = data[0];
  g_stepMs = (control & 0x40) != 0 ? (control % 8) * 50 : 0;
  const std::uint8_t* stream = data + 1;
  const std::size_t length = size - 1;

  std::vector<std::size_t> cuts;
  for (std::size_t i = 0; i < length && cuts.size() < 8; i += 7) {
    cuts.push_back(stream[i] ^ control);
  }
  const Result whole = Filter(stream, length, {});
  const Result split = Filter(stream, length, cuts);
  Check(whole.data == split.data);
  Check(whole.answers == split.answers);
  Check(whole.data.size() <= length);
  Check(whole.answers.size() % 3 == 0);
  std::array<std::size_t, 256> answered{};
  for (std::size_t i = 0; i < whole.answers.size(); i += 3) {
    Check(static_cast<std::uint8_t>(whole.answers[i]) == telnet::kIac);
    const auto verb = static_cast<std::uint8_t>(whole.answers[i + 1]);
    Check(verb == telnet::kWill || verb == telnet::kWont);
    ++answered[static_cast<std::uint8_t>(whole.answers[i + 2])];
  }
  // Each brake window that began while the stream came allows its moves,
  // and no more: one instant is one window.
  const std::int64_t windows = 1 + whole.elapsedMs / OptionBrakes::kMovesWindowMs;
  for (const std::size_t n : answered) {
    Check(static_cast<std::int64_t>(n) <= OptionBrakes::kMovesAllowed * windows);
  }

  // The same stream from a client the door asks about its terminal.
  if ((control & 0x80) != 0) {
    const Result asked = Filter(stream, length, {}, true);
    const Result askedSplit = Filter(stream, length, cuts, true);
    Check(asked.data == askedSplit.data && asked.answers == askedSplit.answers);
    const TerminalTold& t = asked.told;
    const TerminalTold& u = askedSplit.told;
    Check(t.terminalType == u.terminalType && t.nameCount == u.nameCount &&
          t.windowSize == u.windowSize && t.columns == u.columns && t.rows == u.rows);
    Check(t.nameCount <= TerminalTold::kMaxNames);
    for (std::size_t i = 0; i < t.nameCount; ++i) {
      Check(t.names[i] == u.names[i] && t.names[i].size() <= TerminalTold::kMaxNameLength);
    }
    Check(CheckAskingAnswers(asked.answers) <= t.nameCount + 1);
    // The bodies read are never data: no more comes through than unasked.
    Check(asked.data == whole.data);
  }

  // Escape in passes through a room, small or about as large as a long
  // stream's passes take, as the writer does.
  const std::size_t room = (control & 0x20) != 0 ? 64 + (control % 32) * 40 : 2 + control % 32;
  std::vector<std::uint8_t> wire;
  std::vector<std::uint8_t> out(room + 1);
  for (std::size_t at = 0; at < length;) {
    out[room] = 0xA5;
    std::size_t taken = 0;
    const std::size_t written =
        telnet::EscapeOutgoing(stream + at, length - at, out.data(), room, &taken);
    Check(out[room] == 0xA5);
    Check(written <= room && taken > 0 && taken <= written);
    // A pass never ends inside a doubled 255.
    std::size_t iacs = 0;
    for (std::size_t i = 0; i < taken; ++i) iacs += stream[at + i] == telnet::kIac;
    Check(written == taken + iacs);
    wire.insert(wire.end(), out.begin(), out.begin() + static_cast<long>(written));
    at += taken;
  }
  const Result back = Filter(wire.data(), wire.size(), cuts);
  Check(back.answers.empty());
  Check(back.data == EnterAsCr(stream, length));
  return 0;
}
