#include "comm/telnet_filter.h"

namespace telnet {

void ReceiveFilter::Announce(std::string& out) {
  // Echo and binary first, as boards and callers have always seen them.
  options_.Enable(kOptionEcho, out);
  options_.Enable(kOptionBinary, out);
  options_.Enable(kOptionSuppressGoAhead, out);
}

std::size_t ReceiveFilter::Feed(const std::uint8_t* in, std::size_t count, std::uint8_t* data,
                                std::string& answers) {
  std::size_t written = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = in[i];
    switch (state_) {
      case State::Data:
        if (b == kIac) {
          state_ = State::Command;
        } else {
          data[written++] = b;
        }
        break;
      case State::Command:
        if (b == kIac) {  // IAC IAC: one data byte 255
          data[written++] = kIac;
          state_ = State::Data;
        } else if (b == kDo) {
          state_ = State::DoOption;
        } else if (b == kDont) {
          state_ = State::DontOption;
        } else if (b == kWill || b == kWont) {
          state_ = State::WillOption;
        } else if (b == kSb) {
          state_ = State::Subnegotiation;
        } else {  // any other command: both bytes dropped
          state_ = State::Data;
        }
        break;
      case State::DoOption:
        options_.ReceivedDo(b, answers);
        state_ = State::Data;
        break;
      case State::DontOption:
        options_.ReceivedDont(b, answers);
        state_ = State::Data;
        break;
      case State::WillOption:  // not answered; the option byte goes with it
        state_ = State::Data;
        break;
      case State::Subnegotiation:  // the body is never kept, so it needs no cap
        if (b == kIac) state_ = State::SubIac;
        break;
      case State::SubIac:
        if (b == kSe) {
          state_ = State::Data;
        } else if (b == kIac) {  // a 255 inside the body
          state_ = State::Subnegotiation;
        } else {
          // A new command ends a subnegotiation that lost its SE.
          state_ = State::Command;
          --i;
        }
        break;
    }
  }
  return written;
}

std::size_t EscapeOutgoing(const std::uint8_t* in, std::size_t count, std::uint8_t* out,
                           std::size_t room, std::size_t* consumed) {
  std::size_t w = 0;
  std::size_t i = 0;
  for (; i < count; ++i) {
    const std::uint8_t b = in[i];
    const std::size_t width = b == kIac ? 2 : 1;
    if (w + width > room) break;
    out[w++] = b;
    if (b == kIac) out[w++] = kIac;
  }
  if (consumed != nullptr) *consumed = i;
  return w;
}

}  // namespace telnet
