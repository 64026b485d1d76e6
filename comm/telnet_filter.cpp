#include "comm/telnet_filter.h"

#include <algorithm>
#include <cstring>

#include "platform/cpu_bytes.h"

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
        } else if (afterCr_ && (b == '\0' || b == '\n')) {
          afterCr_ = false;  // CR NUL, CR LF: the CR alone is the key
        } else {
          data[written++] = b;
          afterCr_ = b == '\r';
        }
        break;
      case State::Command:
        if (b == kIac) {  // IAC IAC: one data byte 255
          data[written++] = kIac;
          afterCr_ = false;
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

namespace {

// One byte, doubled when it is 255.
void EscapeByte(std::uint8_t b, std::uint8_t* out, std::size_t& w) {
  out[w++] = b;
  if (b == kIac) out[w++] = kIac;
}

}  // namespace

std::size_t EscapeOutgoing(const std::uint8_t* in, std::size_t count, std::uint8_t* out,
                           std::size_t room, std::size_t* consumed) {
  // Art has a 255 every few dozen bytes, text one a line or none: 32 bytes
  // are looked at together; a stretch without one is copied up to the next
  // 255 in one go, and the words around a 255 a byte at a time.  This part
  // runs while the 32 bytes surely fit, doubled.
  constexpr std::size_t kBlock = 32;
  std::size_t w = 0;
  std::size_t i = 0;
  while (i + kBlock <= count && w + 2 * kBlock <= room) {
    std::uint64_t words[kBlock / 8];
    std::memcpy(words, in + i, kBlock);
    using platform::bytes8::Full;
    if ((Full(words[0]) | Full(words[1]) | Full(words[2]) | Full(words[3])) == 0) {
      const auto* iac =
          static_cast<const std::uint8_t*>(std::memchr(in + i + kBlock, kIac, count - i - kBlock));
      const auto run = std::min(
          static_cast<std::size_t>((iac == nullptr ? in + count : iac) - (in + i)), room - w);
      std::memcpy(out + w, in + i, run);
      w += run;
      i += run;
      continue;
    }
    for (const std::uint64_t word : words) {
      if (Full(word) == 0) {
        std::memcpy(out + w, &word, sizeof word);
        w += sizeof word;
      } else {
        for (std::size_t k = 0; k < sizeof word; ++k) EscapeByte(in[i + k], out, w);
      }
      i += sizeof word;
    }
  }
  // The rest, a byte at a time, as far as the room goes.
  for (; i < count; ++i) {
    if (w + (in[i] == kIac ? 2 : 1) > room) break;
    EscapeByte(in[i], out, w);
  }
  if (consumed != nullptr) *consumed = i;
  return w;
}

}  // namespace telnet
