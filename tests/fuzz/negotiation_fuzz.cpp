// Fuzz target for the launcher's telnet negotiation at login (doorserve's
// Negotiation).  Whatever a client sends, Take consumes only whole commands
// from the front, hands over to the door exactly when something else
// follows them, answers with whole option commands (no more than one per
// request taken, so the board never speaks on its own, and for each option
// of either side no more than its brake allows: the whole input arrives in
// one instant), and a request sent again and again settles at once,
// whatever came before, and in the end is not answered at all.
//
// Input: what the client sends, fed in pieces as they arrive (byte 0 picks
// the piece size); the board keeps what Take did not consume in front of
// the next piece, as a server holding the socket's bytes does.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "comm/telnet_codes.h"
#include "fuzz/fuzz_check.h"
#include "tools/doorserve/negotiation.h"

namespace {

using namespace telnet;

// The brakes' clock stands still: every move falls in one window.
std::int64_t StillClock() { return 0; }

// Option requests among the whole commands at the front of `s` up to
// `length`, read from the rules: IAC and a verb WILL/WONT/DO/DONT with its
// option, IAC SB up to IAC SE (a 255 in the body doubled), or IAC and any
// other command byte.  False when `length` does not end on a command.
bool WholeCommands(const std::string& s, std::size_t length, std::size_t* requests) {
  std::size_t at = 0;
  while (at < length) {
    if (static_cast<std::uint8_t>(s[at]) != kIac || at + 1 >= s.size()) return false;
    const auto verb = static_cast<std::uint8_t>(s[at + 1]);
    if (verb == kIac) return false;  // a data byte 255: the door's
    if (verb >= kWill && verb <= kDont) {
      ++*requests;
      at += 3;
    } else if (verb == kSb) {
      std::size_t i = at + 2;
      while (i + 1 < s.size() && !(static_cast<std::uint8_t>(s[i]) == kIac &&
                                   static_cast<std::uint8_t>(s[i + 1]) == kSe)) {
        i += static_cast<std::uint8_t>(s[i]) == kIac ? 2 : 1;
      }
      if (i + 1 >= s.size()) return false;
      at = i + 2;
    } else {
      at += 2;
    }
  }
  return at == length;
}

// The board's answers are whole option commands; returns how many.
std::size_t CheckAnswers(const std::string& answers) {
  Check(answers.size() % 3 == 0);
  for (std::size_t i = 0; i < answers.size(); i += 3) {
    Check(static_cast<std::uint8_t>(answers[i]) == kIac);
    const auto verb = static_cast<std::uint8_t>(answers[i + 1]);
    Check(verb >= kWill && verb <= kDont);
  }
  return answers.size() / 3;
}

// No option of either side answered more often than its brake allows in
// one window: the board's own (WILL, WONT) and the client's (DO, DONT)
// apart.  The board's opening offers are its own, not answers.
void CheckBrakes(const std::string& answers) {
  std::array<int, 512> per{};
  for (std::size_t i = 0; i + 2 < answers.size(); i += 3) {
    const auto verb = static_cast<std::uint8_t>(answers[i + 1]);
    const bool own = verb == kWill || verb == kWont;
    ++per[(own ? 0 : 256) + static_cast<std::uint8_t>(answers[i + 2])];
  }
  for (const int n : per) Check(n <= OptionBrakes::kMovesAllowed);
}

// Whatever state the client's stream left, a request sent again and again
// settles at once: from the second time on it gets the same answer (none,
// or a refusal for an option the board never takes) until the option's
// brake holds, and none from then on, so repeating it moves nothing and no
// exchange can drift on for ever.
void CheckRepeatsSettle(const Negotiation& after) {
  constexpr int kRepeats = OptionBrakes::kMovesAllowed + 2;
  for (int verb = kWill; verb <= kDont; ++verb) {
    for (int option = 0; option < 256; ++option) {
      Negotiation board = after;
      const std::uint8_t request[3] = {kIac, static_cast<std::uint8_t>(verb),
                                       static_cast<std::uint8_t>(option)};
      std::string answers[kRepeats];
      for (std::string& answer : answers) {
        bool doorsTurn = false;
        Check(board.Take(request, 3, answer, &doorsTurn) == 3 && !doorsTurn);
        Check(CheckAnswers(answer) <= 1);
      }
      for (int i = 2; i < kRepeats; ++i) {
        Check(answers[i] == answers[1] || answers[i].empty());
        Check(answers[i - 1].empty() <= answers[i].empty());  // held stays held
      }
      Check(answers[kRepeats - 1].empty());
      // Only a refusal is repeated; what the board agreed to stays agreed.
      Check(answers[1].empty() || static_cast<std::uint8_t>(answers[1][1]) == kDont ||
            static_cast<std::uint8_t>(answers[1][1]) == kWont);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetBrakeClockForTest(StillClock);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 8192) return 0;
  const std::size_t piece = 1 + data[0] % 32;
  Negotiation board;
  const std::string said = board.Open();
  CheckAnswers(said);
  std::string answered;  // everything but the opening

  std::string held;  // what the client sent and the board has not consumed
  bool doorsTurn = false;
  for (std::size_t at = 1; at < size && !doorsTurn; at += piece) {
    held.append(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at));
    std::string answers;
    const std::size_t took = board.Take(reinterpret_cast<const std::uint8_t*>(held.data()),
                                        held.size(), answers, &doorsTurn);
    Check(took <= held.size());
    std::size_t requests = 0;
    Check(WholeCommands(held, took, &requests));
    Check(CheckAnswers(answers) <= requests);
    Check(doorsTurn == (took < held.size()));
    answered += answers;
    held.erase(0, took);
  }
  CheckBrakes(answered);
  CheckRepeatsSettle(board);
  return 0;
}
