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
// (OptionBrake): once it has moved too often within a short time, its
// requests go unanswered for the rest of the call and it stays as it is.
//
// Only this side's options (what it WILL do) are kept here; the peer's
// WILL and WONT are its owner's business (the door answers none of them).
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

// Counts the moves of one option: the requests the peer begins, each of
// which changes the option or gets an answer.  A negotiation that keeps
// the rules moves an option once or twice (a refusal, an agreement, a
// change of mind); a loop moves it thousands of times a second.  More than kMovesAllowed moves
// within kMovesWindowMs hold the option: that move and every later one are refused, until Reset.
class OptionBrake {
 public:
  static constexpr int kMovesAllowed = 8;
  static constexpr std::int64_t kMovesWindowMs = 1000;

  // Whether one more move of the option may happen now (and counts it).
  bool Allow();
  bool Held() const { return held_; }
  void Reset() { *this = OptionBrake{}; }

 private:
  std::uint32_t windowStart_ = 0;  // the clock's low 32 bits: a window is short
  std::uint8_t moves_ = 0;         // in the window that began at windowStart_
  bool held_ = false;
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
    ignored_ = 0;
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
  bool Held(std::uint8_t option) const { return entries_[option].brake.Held(); }
  // Requests left unanswered because their option was held.
  std::uint32_t Ignored() const { return ignored_; }

 private:
  // The peer agreed to this side's open request to turn `option` on (`on`)
  // or off: the option is settled so, or, with a change of mind queued,
  // that change is asked for at once.
  void Agreed(std::uint8_t option, bool on, std::string& out);
  // A request that would move `option`: false (and counted) when its brake
  // holds it.
  bool MayMove(std::uint8_t option);

  struct Entry {
    OptionState state = OptionState::No;
    bool queued = false;  // RFC 1143's queue bit: OPPOSITE when true
    OptionBrake brake;
  };
  std::array<Entry, 256> entries_{};
  std::bitset<256> offered_;
  std::uint32_t ignored_ = 0;
};

}  // namespace telnet
