#pragma once
// One side's telnet options (the door's, or the board stand-in's), kept as
// RFC 1143's "Q method" keeps them: each option is NO, YES, WANTNO or
// WANTYES, with a queue bit for a change asked for while a negotiation of
// the option is still open.
//
// A request that only confirms what is already in force is never answered,
// and a DONT is always honoured, so a peer that keeps the method's rules
// cannot draw this side into an endless exchange: each DO and DONT gets at
// most one answer, and an answer that acknowledges this side's own request
// gets none.  A peer that breaks them can: one that acknowledges the
// acknowledgements (answers our WONT with DONT and our WILL with DO after
// its own DONT and DO began the exchange) turns every answer into a new
// request, for as long as the call lasts.  So each option also has a brake
// (OptionBrakes): once it has moved too often within a short time, its
// requests go unanswered for the rest of the call and it stays as it is.
//
// LocalOptions keeps this side's options (what it WILL do); RemoteOptions
// the peer's (what it WILL do), which this side only ever asks for itself.
#include <array>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace telnet {

enum class OptionState : std::uint8_t { No, Yes, WantNo, WantYes };

// The clock the brakes read, in milliseconds that never go backwards: the
// system's monotonic clock unless a test or fuzz target puts its own in
// place (nullptr: the system's again).
using BrakeClock = std::int64_t (*)();
void SetBrakeClockForTest(BrakeClock clock);

// Counts the moves of each option: the requests the peer begins, each of
// which changes the option or gets an answer.  A negotiation that keeps
// the rules moves an option once or twice (a refusal, an agreement, a
// change of mind); a loop moves it thousands of times a second.  Time runs
// in windows of kMovesWindowMs, the first beginning with a move, the next
// with the first move after it ended; within a window each option may
// move kMovesAllowed times.  One more holds the option: that move and
// every later one are refused, until Reset.
class OptionBrakes {
 public:
  static constexpr int kMovesAllowed = 8;
  static constexpr std::int64_t kMovesWindowMs = 1000;

  // Whether `option` may move once more now (and counts it).
  bool Allow(std::uint8_t option);
  bool Held(std::uint8_t option) const { return moves_[option] == kHeld; }
  // Moves refused so far.
  std::uint32_t Refused() const { return refused_; }
  void Reset() { *this = OptionBrakes{}; }

 private:
  static constexpr std::uint8_t kHeld = 0xFF;
  std::int64_t windowStart_ = 0;
  bool windowOpen_ = false;
  std::uint32_t refused_ = 0;
  std::array<std::uint8_t, 256> moves_{};  // in the window, or kHeld
};

class LocalOptions {
 public:
  // `offered`: the options this side agrees to do when asked; any other it
  // refuses.
  explicit LocalOptions(std::initializer_list<std::uint8_t> offered);

  bool Offered(std::uint8_t option) const { return offered_[option]; }

  // Every option off, nothing under way, no brake held (a new line).
  void Reset() {
    entries_ = {};
    brakes_.Reset();
  }

  // This side asks to turn `option` on (IAC WILL) or off (IAC WONT); the
  // command owed to the peer, if any, is appended to `out`.
  void Enable(std::uint8_t option, std::string& out);
  void Disable(std::uint8_t option, std::string& out);

  // The peer's IAC DO / IAC DONT for `option`; the answer, if any, is
  // appended to `out`.  Nothing at all once the option's brake holds.
  void ReceivedDo(std::uint8_t option, std::string& out);
  void ReceivedDont(std::uint8_t option, std::string& out);

  OptionState State(std::uint8_t option) const { return entries_[option].state; }
  // A change of mind waits for the open negotiation to end.
  bool Queued(std::uint8_t option) const { return entries_[option].queued; }
  // The option moved too often: its requests are no longer answered.
  bool Held(std::uint8_t option) const { return brakes_.Held(option); }
  // Requests left unanswered because their option was held.
  std::uint32_t Ignored() const { return brakes_.Refused(); }

 private:
  // The peer agreed to this side's open request to turn `option` on (`on`)
  // or off: the option is settled so, or, with a change of mind queued,
  // that change is asked for at once.
  void Agreed(std::uint8_t option, bool on, std::string& out);
  struct Entry {
    OptionState state = OptionState::No;
    bool queued = false;  // RFC 1143's queue bit: OPPOSITE when true
  };
  std::array<Entry, 256> entries_{};
  std::bitset<256> offered_;
  OptionBrakes brakes_;
};

// The peer's options, kept by the same Q method from the other side: this
// side asks the peer to turn an option on (IAC DO) or off (IAC DONT), and
// the peer's IAC WILL / IAC WONT settle it.
//
// This side agrees to an option of the peer's only by asking for it: a
// WILL for an option that is off is never answered (as a line that knows
// no options of the peer's leaves it), only remembered as offered, so that
// asking later settles it at once (the peer waits for that very DO).  It
// needs no brake: every command it sends answers a request of this side's
// own, so a peer can draw at most one from it for each of those.
class RemoteOptions {
 public:
  void Reset() { entries_ = {}; }

  // Ask the peer to turn `option` on (IAC DO) or off (IAC DONT); the
  // command owed, if any, is appended to `out`.
  void Enable(std::uint8_t option, std::string& out);
  void Disable(std::uint8_t option, std::string& out);

  // The peer's IAC WILL / IAC WONT for `option`; the answer, if any, is
  // appended to `out`.
  void ReceivedWill(std::uint8_t option, std::string& out);
  void ReceivedWont(std::uint8_t option, std::string& out);

  OptionState State(std::uint8_t option) const { return entries_[option].state; }
  bool Queued(std::uint8_t option) const { return entries_[option].queued; }
  // The peer offered `option` (WILL) while it was off, and no answer went.
  bool Offered(std::uint8_t option) const { return entries_[option].offered; }

 private:
  struct Entry {
    OptionState state = OptionState::No;
    bool queued = false;   // RFC 1143's queue bit: OPPOSITE when true
    bool offered = false;  // a WILL while off, not answered
  };
  std::array<Entry, 256> entries_{};
};

}  // namespace telnet
