#pragma once
// The telnet byte rules of the line, kept apart from the sockets so they can
// be tested byte by byte.
//
// Receiving: IAC IAC is one data byte 255; IAC DO x and IAC DONT x go to
// the door's option table (telnet_options.h), which says what to answer,
// and vanish; IAC WILL x and IAC WONT x vanish with their option byte, and
// a subnegotiation (IAC SB ... IAC SE) vanishes whole, however long: these
// are the caller's terminal talking, not the caller typing — a window-size
// report passed on as keys could pick a menu item or quit.  A body that
// never sees its IAC SE ends at the next IAC with another command.  IAC
// followed by any other byte drops both.  A sequence may be split across
// receives: the filter remembers where it stopped.
//
// Enter is one key: a client sends it as CR NUL or CR LF (RFC 854's two
// forms), and the NUL or LF right after a data CR is dropped, however the
// pair is split across receives.  A LF after anything else stays a LF.
//
// Sending: every 255 goes out doubled.
#include <cstddef>
#include <cstdint>
#include <string>

#include "comm/telnet_codes.h"
#include "comm/telnet_options.h"

namespace telnet {

class ReceiveFilter {
 public:
  // Filters `count` received bytes.  Data bytes are written to `data` (which
  // may be `in` itself: the output never runs ahead of the input); the
  // answers owed to the peer are appended to `answers`.  Returns the number
  // of data bytes written.
  std::size_t Feed(const std::uint8_t* in, std::size_t count, std::uint8_t* data,
                   std::string& answers);
  // A new line: no sequence in progress, every option off.
  void Reset() {
    state_ = State::Data;
    afterCr_ = false;
    options_.Reset();
  }
  // The door's offers on a new line, appended to `out`: IAC WILL ECHO, IAC
  // WILL BINARY, IAC WILL SUPPRESS-GO-AHEAD, in this order.
  void Announce(std::string& out);

  const LocalOptions& Options() const { return options_; }

 private:
  enum class State { Data, Command, DoOption, DontOption, WillOption, Subnegotiation, SubIac };
  State state_ = State::Data;
  // The last data byte was a CR: a NUL or LF now is the rest of its Enter.
  bool afterCr_ = false;
  // The door offers echo, binary transmission and suppress-go-ahead (a
  // caller's client then sends every key at once, without waiting for
  // Enter), and refuses every other option.
  LocalOptions options_{kOptionEcho, kOptionBinary, kOptionSuppressGoAhead};
};

// Copies bytes from `in` to `out`, each 255 as 255 255, stopping before the
// first byte whose escaped form would not fit in `room`, so a doubled 255 is
// never split.  *consumed gets the number of input bytes taken; returns the
// number of bytes written.
std::size_t EscapeOutgoing(const std::uint8_t* in, std::size_t count, std::uint8_t* out,
                           std::size_t room, std::size_t* consumed);

}  // namespace telnet
