#include "tools/doorserve/negotiation.h"

#include "comm/telnet_codes.h"

using namespace telnet;

namespace {

// Length of the whole command at the front of `b` (b[0] is IAC), 0 when it
// is not complete yet.
std::size_t CommandLength(const std::uint8_t* b, std::size_t n) {
  if (n < 2) return 0;
  const std::uint8_t verb = b[1];
  if (verb >= kWill && verb <= kDont) return n >= 3 ? 3 : 0;
  if (verb != kSb) return 2;
  for (std::size_t i = 2; i + 1 < n; ++i) {
    if (b[i] != kIac) continue;
    if (b[i + 1] == kSe) return i + 2;
    ++i;  // IAC IAC inside the body, or a command the door's filter will sort out
  }
  return 0;
}

}  // namespace

Negotiation::Negotiation() : board_{kOptionEcho, kOptionSuppressGoAhead} {}

std::string Negotiation::Open() {
  std::string out;
  board_.Enable(kOptionEcho, out);
  board_.Enable(kOptionSuppressGoAhead, out);
  return out;
}

void Negotiation::ClientWill(std::uint8_t option, bool will, std::string& answers) {
  bool& does = clientDoes_[option];
  if (will == does) return;  // nothing changes: no answer
  if (!clientBrakes_.Allow(option)) return;
  if (!will) {
    does = false;
    Command(kDont, option, answers);
  } else if (option == kOptionSuppressGoAhead) {
    does = true;
    Command(kDo, option, answers);
  } else {
    Command(kDont, option, answers);  // refused, each time it is offered
  }
}

std::size_t Negotiation::Take(const std::uint8_t* b, std::size_t n, std::string& answers,
                              bool* doorsTurn) {
  std::size_t at = 0;
  *doorsTurn = false;
  while (at < n) {
    // A key, a data byte 255 (IAC IAC) or a command cut short: the door's.
    const std::size_t length =
        b[at] == kIac && !(n - at >= 2 && b[at + 1] == kIac) ? CommandLength(b + at, n - at) : 0;
    if (length == 0) {
      *doorsTurn = true;
      break;
    }
    if (length == 3) {
      const std::uint8_t option = b[at + 2];
      switch (b[at + 1]) {
        case kDo: board_.ReceivedDo(option, answers); break;
        case kDont: board_.ReceivedDont(option, answers); break;
        case kWill: ClientWill(option, true, answers); break;
        case kWont: ClientWill(option, false, answers); break;
        default: break;
      }
    }
    at += length;
  }
  return at;
}
