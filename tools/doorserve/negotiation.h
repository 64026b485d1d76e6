#pragma once
// The telnet options a board's server settles with a caller's client at
// login, before it starts a door: the board offers to echo and to suppress
// go-ahead (so a plain telnet client sends each key at once), agrees to
// the client's suppress-go-ahead and refuses everything else.  The board's
// own side is kept by the Q method (comm/telnet_options.h), the client's as
// on or off, each option of either side with its brake, so no client can
// draw the board into an endless exchange: not even one that acknowledges
// every acknowledgement.
//
// Only whole commands at the front of what the client sent are taken; the
// first byte of anything else (the caller's keys, or a command not complete
// yet) is where the door takes over, its own filter reading the rest.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "comm/telnet_options.h"

class Negotiation {
 public:
  Negotiation();

  // The board's opening: IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD.
  std::string Open();

  // Reads the commands at the front of `bytes` (what the client has sent and
  // the socket still holds) and appends the answers owed to `answers`.
  // Returns how many bytes the commands took; *doorsTurn is set when
  // something other than a whole command follows them.
  std::size_t Take(const std::uint8_t* bytes, std::size_t count, std::string& answers,
                   bool* doorsTurn);

  // Requests left unanswered because their option moved too often.
  std::uint32_t Ignored() const { return board_.Ignored() + clientBrakes_.Refused(); }

 private:
  void ClientWill(std::uint8_t option, bool will, std::string& answers);

  telnet::LocalOptions board_;
  std::array<bool, 256> clientDoes_{};  // the client's options the board agreed to
  telnet::OptionBrakes clientBrakes_;
};
