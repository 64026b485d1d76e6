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

bool OptionBrake::Allow() {
  if (held_) return false;
  const auto now = static_cast<std::uint32_t>(BrakeNow());
  // Unsigned: the difference is right across the low bits' wrap.
  if (moves_ == 0 || now - windowStart_ >= kMovesWindowMs) {
    windowStart_ = now;
    moves_ = 0;
  }
  if (moves_ >= kMovesAllowed) {
    held_ = true;
    return false;
  }
  ++moves_;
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

bool LocalOptions::MayMove(std::uint8_t option) {
  if (entries_[option].brake.Allow()) return true;
  ++ignored_;
  return false;
}

// The brake counts the requests the peer begins: a DO of an option that is
// off, a DONT of one that is on.  A request that confirms what is in force
// is not one, and the answers to this side's own requests (in WANTNO and
// WANTYES) are as many as those requests.
void LocalOptions::ReceivedDo(std::uint8_t option, std::string& out) {
  Entry& e = entries_[option];
  if (e.state == OptionState::Yes) return;
  if (e.state == OptionState::No && !MayMove(option)) return;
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
  if (e.state == OptionState::Yes && !MayMove(option)) return;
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

}  // namespace telnet
