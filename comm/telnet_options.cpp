#include "comm/telnet_options.h"

#include <atomic>

#include "comm/telnet_codes.h"
#include "platform/clock.h"

namespace telnet {
namespace {

std::atomic<BrakeClock> g_brakeClock{nullptr};

std::int64_t BrakeNow() {
  const BrakeClock clock = g_brakeClock.load(std::memory_order_relaxed);
  return clock != nullptr ? clock() : platform::MonotonicMs();
}

void Command(std::uint8_t verb, std::uint8_t option, std::string& out) {
  out.push_back(static_cast<char>(kIac));
  out.push_back(static_cast<char>(verb));
  out.push_back(static_cast<char>(option));
}

}  // namespace

void SetBrakeClockForTest(BrakeClock clock) { g_brakeClock.store(clock); }

bool OptionBrakes::Allow(std::uint8_t option) {
  if (moves_[option] == kHeld) {
    ++refused_;
    return false;
  }
  const std::int64_t now = BrakeNow();
  if (!windowOpen_ || now - windowStart_ >= kMovesWindowMs) {
    // A new window: every count starts again; what is held stays held.
    for (std::uint8_t& moves : moves_) {
      if (moves != kHeld) moves = 0;
    }
    windowStart_ = now;
    windowOpen_ = true;
  }
  if (moves_[option] >= kMovesAllowed) {
    moves_[option] = kHeld;
    ++refused_;
    return false;
  }
  ++moves_[option];
  return true;
}

LocalOptions::LocalOptions(std::initializer_list<std::uint8_t> offered) {
  for (std::uint8_t option : offered) offered_.set(option);
}

void LocalOptions::Enable(std::uint8_t option, std::string& out) {
  Entry& e = entries_[option];
  switch (e.state) {
    case OptionState::No:
      e.state = OptionState::WantYes;
      Command(kWill, option, out);
      break;
    case OptionState::Yes: break;  // already on
    case OptionState::WantNo: e.queued = true; break;
    case OptionState::WantYes: e.queued = false; break;
  }
}

void LocalOptions::Disable(std::uint8_t option, std::string& out) {
  Entry& e = entries_[option];
  switch (e.state) {
    case OptionState::No: break;  // already off
    case OptionState::Yes:
      e.state = OptionState::WantNo;
      Command(kWont, option, out);
      break;
    case OptionState::WantNo: e.queued = false; break;
    case OptionState::WantYes: e.queued = true; break;
  }
}

// The brake counts the requests the peer begins: a DO of an option that is
// off, a DONT of one that is on.  A request that confirms what is in force
// is not one, and the answers to this side's own requests (in WANTNO and
// WANTYES) are as many as those requests.
void LocalOptions::ReceivedDo(std::uint8_t option, std::string& out) {
  Entry& e = entries_[option];
  if (e.state == OptionState::Yes) return;
  if (e.state == OptionState::No && !brakes_.Allow(option)) return;
  switch (e.state) {
    case OptionState::No:
      if (Offered(option)) {
        e.state = OptionState::Yes;
        Command(kWill, option, out);
      } else {
        Command(kWont, option, out);  // refused, every time it is asked
      }
      break;
    case OptionState::Yes: break;  // in force: acknowledging it would loop
    case OptionState::WantNo:
      // Without a change of mind queued, the peer answered our WONT with DO,
      // which RFC 1143 counts as an error and settles as off.
      e.state = e.queued ? OptionState::Yes : OptionState::No;
      e.queued = false;
      break;
    case OptionState::WantYes: Agreed(option, true, out); break;  // our WILL acknowledged
  }
}

void LocalOptions::ReceivedDont(std::uint8_t option, std::string& out) {
  Entry& e = entries_[option];
  if (e.state == OptionState::No) return;
  if (e.state == OptionState::Yes && !brakes_.Allow(option)) return;
  switch (e.state) {
    case OptionState::No: break;  // already off: no answer
    case OptionState::Yes:
      e.state = OptionState::No;
      Command(kWont, option, out);
      break;
    case OptionState::WantNo: Agreed(option, false, out); break;  // our WONT acknowledged
    case OptionState::WantYes:
      // The peer refused our WILL; a DONT is always honoured.
      e.state = OptionState::No;
      e.queued = false;
      break;
  }
}

void LocalOptions::Agreed(std::uint8_t option, bool on, std::string& out) {
  Entry& e = entries_[option];
  if (!e.queued) {
    e.state = on ? OptionState::Yes : OptionState::No;
    return;
  }
  e.state = on ? OptionState::WantNo : OptionState::WantYes;
  e.queued = false;
  Command(on ? kWont : kWill, option, out);
}

void RemoteOptions::Enable(std::uint8_t option, std::string& out) {
  Entry& e = entries_[option];
  switch (e.state) {
    case OptionState::No:
      // An offer left unanswered waits for this very DO: on at once.
      e.state = e.offered ? OptionState::Yes : OptionState::WantYes;
      e.offered = false;
      Command(kDo, option, out);
      break;
    case OptionState::Yes: break;  // already on
    case OptionState::WantNo: e.queued = true; break;
    case OptionState::WantYes: e.queued = false; break;
  }
}

void RemoteOptions::Disable(std::uint8_t option, std::string& out) {
  Entry& e = entries_[option];
  switch (e.state) {
    case OptionState::No: e.offered = false; break;  // already off
    case OptionState::Yes:
      e.state = OptionState::WantNo;
      Command(kDont, option, out);
      break;
    case OptionState::WantNo: e.queued = false; break;
    case OptionState::WantYes: e.queued = true; break;
  }
}

void RemoteOptions::ReceivedWill(std::uint8_t option, std::string& out) {
  Entry& e = entries_[option];
  switch (e.state) {
    case OptionState::No: e.offered = true; break;  // not asked for: no answer
    case OptionState::Yes: break;                   // in force: acknowledging it would loop
    case OptionState::WantNo:
      // Without a change of mind queued, the peer answered our DONT with
      // WILL, which RFC 1143 counts as an error and settles as off.
      e.state = e.queued ? OptionState::Yes : OptionState::No;
      e.queued = false;
      break;
    case OptionState::WantYes:  // our DO acknowledged
      if (e.queued) {
        e.state = OptionState::WantNo;
        e.queued = false;
        Command(kDont, option, out);
      } else {
        e.state = OptionState::Yes;
      }
      break;
  }
}

void RemoteOptions::ReceivedWont(std::uint8_t option, std::string& out) {
  Entry& e = entries_[option];
  switch (e.state) {
    case OptionState::No: e.offered = false; break;  // already off: no answer
    case OptionState::Yes:
      e.state = OptionState::No;
      Command(kDont, option, out);
      break;
    case OptionState::WantNo:  // our DONT acknowledged
      if (e.queued) {
        e.state = OptionState::WantYes;
        e.queued = false;
        Command(kDo, option, out);
      } else {
        e.state = OptionState::No;
      }
      break;
    case OptionState::WantYes:
      // The peer refused our DO; a WONT is always honoured.
      e.state = OptionState::No;
      e.queued = false;
      break;
  }
}

}  // namespace telnet
