#pragma once
// The telnet byte rules of the line, kept apart from the sockets so they can
// be tested byte by byte.
//
// Receiving: IAC IAC is one data byte 255; IAC DO x and IAC DONT x go to
// the door's option table (telnet_options.h), which says what to answer,
// and vanish; IAC WILL x and IAC WONT x go to the table of the peer's
// options, which answers only for an option the door asked for, and
// vanish with their option byte; a subnegotiation (IAC SB ... IAC SE)
// vanishes whole, however long: these are the caller's terminal talking,
// not the caller typing — a window-size report passed on as keys could
// pick a menu item or quit.  A body that never sees its IAC SE ends at the
// next IAC with another command.  IAC followed by any other byte drops
// both.  A sequence may be split across receives: the filter remembers
// where it stopped.
//
// Asking about the caller's terminal: from AskTerminal to EndAsking the
// door asks for TERMINAL-TYPE and NAWS, and the bodies of their
// subnegotiations (a name, a window size) are read, bounded, instead of
// dropped; each name the client gives asks for the next (IAC SB 24 SEND
// IAC SE) until one comes again or TerminalTold::kMaxNames have come.
// Every other body is still dropped, and these two are again afterwards.
//
// Enter is one key: a client sends it as CR NUL or CR LF (RFC 854's two
// forms), and the NUL or LF right after a data CR is dropped, however the
// pair is split across receives.  A LF after anything else stays a LF.
//
// Sending: every 255 goes out doubled.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "comm/telnet_codes.h"
#include "comm/telnet_options.h"
#include "comm/terminal_told.h"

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
    remote_.Reset();
    asking_ = false;
    told_ = {};
    toldChanged_ = false;
  }
  // The door's offers on a new line, appended to `out`: IAC WILL ECHO, IAC
  // WILL BINARY, IAC WILL SUPPRESS-GO-AHEAD, in this order.
  void Announce(std::string& out);

  const LocalOptions& Options() const { return options_; }
  const RemoteOptions& PeerOptions() const { return remote_; }

  // Starts asking the client about its terminal: IAC DO TERMINAL-TYPE and
  // IAC DO NAWS as the Q method allows (and at once the first SEND when
  // the client's TERMINAL-TYPE is on already), appended to `answers`.
  // What was told before is forgotten.
  void AskTerminal(std::string& answers);
  // Stops asking: both options are turned off again (IAC DONT), so the
  // next AskTerminal finds them off and the client tells afresh.
  void EndAsking(std::string& answers);
  // What the client has told since AskTerminal.
  const TerminalTold& Told() const { return told_; }
  // Whether Told changed since the last call.
  bool TakeToldChange() {
    const bool changed = toldChanged_;
    toldChanged_ = false;
    return changed;
  }

 private:
  enum class State {
    Data,
    Command,
    DoOption,
    DontOption,
    WillOption,
    WontOption,
    SubOption,       // the option byte after IAC SB
    Subnegotiation,  // a body that is dropped
    SubIac,
    SubBody,  // a body that is read: TERMINAL-TYPE's or NAWS's while asking
    SubBodyIac,
  };
  // The most of a body that is kept: IS and a name of up to 40
  // characters, or NAWS's four bytes; the rest of a longer one is not.
  static constexpr std::size_t kBodyBytes = 1 + TerminalTold::kMaxNameLength;

  void PeerWill(std::uint8_t option, bool will, std::string& answers);
  void BodyByte(std::uint8_t b);
  void BodyEnded(std::string& answers);
  void TerminalName(std::string_view name, std::string& answers);
  static void AskNextName(std::string& answers);

  State state_ = State::Data;
  // The last data byte was a CR: a NUL or LF now is the rest of its Enter.
  bool afterCr_ = false;
  // The door offers echo, binary transmission and suppress-go-ahead (a
  // caller's client then sends every key at once, without waiting for
  // Enter), and refuses every other option.
  LocalOptions options_{kOptionEcho, kOptionBinary, kOptionSuppressGoAhead};
  RemoteOptions remote_;

  bool asking_ = false;
  TerminalTold told_;
  bool toldChanged_ = false;
  std::uint8_t bodyOption_ = 0;  // the option whose body is being read
  std::size_t bodyLength_ = 0;   // bytes of it kept (255 255 as one)
  bool bodyTooLong_ = false;
  std::array<std::uint8_t, kBodyBytes> body_{};
};

// Copies bytes from `in` to `out`, each 255 as 255 255, stopping before the
// first byte whose escaped form would not fit in `room`, so a doubled 255 is
// never split.  *consumed gets the number of input bytes taken; returns the
// number of bytes written.
std::size_t EscapeOutgoing(const std::uint8_t* in, std::size_t count, std::uint8_t* out,
                           std::size_t room, std::size_t* consumed);

}  // namespace telnet
