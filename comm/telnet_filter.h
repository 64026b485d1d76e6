#pragma once
// The telnet byte rules of the line, kept apart from the sockets so they can
// be tested byte by byte.
//
// Receiving: IAC IAC is one data byte 255; IAC DO x and IAC DONT x are
// answered (WILL for binary transmission and echo, which the door offers,
// WONT for anything else) and vanish; IAC WILL x and IAC WONT x vanish with
// their option byte, and a subnegotiation (IAC SB ... IAC SE) vanishes
// whole: these are the caller's terminal talking, not the caller typing —
// a window-size report passed on as keys could pick a menu item or quit.
// IAC followed by any other byte drops both.  A sequence may be split
// across receives: the filter remembers where it stopped.
//
// Sending: every 255 goes out doubled.
#include <cstddef>
#include <cstdint>
#include <string>

namespace telnet {

constexpr std::uint8_t kIac = 255;
constexpr std::uint8_t kDont = 254;
constexpr std::uint8_t kDo = 253;
constexpr std::uint8_t kWont = 252;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kSe = 240;
constexpr std::uint8_t kOptionBinary = 0;
// A subnegotiation body longer than this without its IAC SE is taken as
// broken, and what follows is data again: real bodies (window size,
// terminal type, environment) are far shorter, and a caller whose terminal
// never ends one must not lose every later key.
constexpr std::size_t kMaxSubnegotiation = 512;
constexpr std::uint8_t kOptionEcho = 1;

class ReceiveFilter {
 public:
  // Filters `count` received bytes.  Data bytes are written to `data` (which
  // may be `in` itself: the output never runs ahead of the input); the
  // answers owed to the peer are appended to `answers`.  Returns the number
  // of data bytes written.
  std::size_t Feed(const std::uint8_t* in, std::size_t count, std::uint8_t* data,
                   std::string& answers);
  // Forget a sequence in progress (a new line).
  void Reset() {
    state_ = State::Data;
    subnegotiated_ = 0;
  }

 private:
  enum class State { Data, Command, DoOption, DontOption, WillOption, Subnegotiation, SubIac };
  State state_ = State::Data;
  std::size_t subnegotiated_ = 0;  // body bytes of the open subnegotiation
};

// Copies bytes from `in` to `out`, each 255 as 255 255, stopping before the
// first byte whose escaped form would not fit in `room`, so a doubled 255 is
// never split.  *consumed gets the number of input bytes taken; returns the
// number of bytes written.
std::size_t EscapeOutgoing(const std::uint8_t* in, std::size_t count, std::uint8_t* out,
                           std::size_t room, std::size_t* consumed);

}  // namespace telnet
