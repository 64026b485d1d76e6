#pragma once
// One side's telnet options (the door's, or the board stand-in's), kept as
// RFC 1143's "Q method" keeps them: each option is NO, YES, WANTNO or
// WANTYES, with a queue bit for a change asked for while a negotiation of
// the option is still open.
//
// A request that only confirms what is already in force is never answered,
// and a DONT is always honoured, so no peer, however naive, can draw this
// side into an endless exchange: each DO and DONT gets at most one answer,
// and an answer that acknowledges this side's own request gets none.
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

class LocalOptions {
 public:
  // `offered`: the options this side agrees to do when asked; any other it
  // refuses.
  explicit LocalOptions(std::initializer_list<std::uint8_t> offered);

  bool Offered(std::uint8_t option) const { return offered_[option]; }

  // Every option off, nothing under way (a new line).
  void Reset() { entries_ = {}; }

  // This side asks to turn `option` on (IAC WILL) or off (IAC WONT); the
  // command owed to the peer, if any, is appended to `out`.
  void Enable(std::uint8_t option, std::string& out);
  void Disable(std::uint8_t option, std::string& out);

  // The peer's IAC DO / IAC DONT for `option`; the answer, if any, is
  // appended to `out`.
  void ReceivedDo(std::uint8_t option, std::string& out);
  void ReceivedDont(std::uint8_t option, std::string& out);

  OptionState State(std::uint8_t option) const { return entries_[option].state; }
  // A change of mind waits for the open negotiation to end.
  bool Queued(std::uint8_t option) const { return entries_[option].queued; }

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
};

// The peer's options, kept by the same Q method from the other side: this
// side asks the peer to turn an option on (IAC DO) or off (IAC DONT), and
// the peer's IAC WILL / IAC WONT settle it.
//
// This side agrees to an option of the peer's only by asking for it: a
// WILL for an option that is off is never answered (as a line that knows
// no options of the peer's leaves it), only remembered as offered, so that
// asking later settles it at once (the peer waits for that very DO).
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
