#pragma once
// The door's side of every telnet option, kept as RFC 1143's "Q method"
// keeps it: each option is NO, YES, WANTNO or WANTYES, with a queue bit for
// a change asked for while a negotiation of the option is still open.
//
// A request that only confirms what is already in force is never answered,
// and a DONT is always honoured, so no peer, however naive, can draw the
// door into an endless exchange: each DO and DONT gets at most one answer,
// and an answer that acknowledges the door's own request gets none.
//
// The door offers echo, binary transmission and suppress-go-ahead (a
// caller's client then sends every key at once, without waiting for
// Enter); any other option it refuses.  It asks nothing of the peer, so the
// peer's WILL and WONT need no answer and are not kept here.
#include <array>
#include <cstdint>
#include <string>

namespace telnet {

enum class OptionState : std::uint8_t { No, Yes, WantNo, WantYes };

class LocalOptions {
 public:
  // Whether the door agrees to do `option` when asked.
  static bool Offered(std::uint8_t option);

  // Every option off, nothing under way (a new line).
  void Reset() { entries_ = {}; }

  // The door asks to turn `option` on (IAC WILL) or off (IAC WONT); the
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
  struct Entry {
    OptionState state = OptionState::No;
    bool queued = false;  // RFC 1143's queue bit: OPPOSITE when true
  };
  std::array<Entry, 256> entries_{};
};

}  // namespace telnet
