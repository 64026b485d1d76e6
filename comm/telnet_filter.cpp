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
        } else if (b == kWill) {
          state_ = State::WillOption;
        } else if (b == kWont) {
          state_ = State::WontOption;
        } else if (b == kSb) {
          state_ = State::SubOption;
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
      case State::WillOption:  // the option byte goes with it
        PeerWill(b, true, answers);
        state_ = State::Data;
        break;
      case State::WontOption:
        PeerWill(b, false, answers);
        state_ = State::Data;
        break;
      case State::SubOption:
        if (b == kIac) {
          state_ = State::SubIac;
        } else if (asking_ && (b == kOptionTerminalType || b == kOptionWindowSize)) {
          bodyOption_ = b;
          bodyLength_ = 0;
          bodyTooLong_ = false;
          state_ = State::SubBody;
        } else {
          state_ = State::Subnegotiation;
        }
        break;
      case State::Subnegotiation:  // the body is never kept, so it needs no cap
        if (b == kIac) state_ = State::SubIac;
        break;
      case State::SubBody:
        if (b == kIac) {
          state_ = State::SubBodyIac;
        } else {
          BodyByte(b);
        }
        break;
      case State::SubBodyIac:
        if (b == kSe) {
          BodyEnded(answers);
          state_ = State::Data;
        } else if (b == kIac) {  // a 255 inside the body
          BodyByte(kIac);
          state_ = State::SubBody;
        } else {
          // A new command ends a body that lost its SE; it is dropped.
          state_ = State::Command;
          --i;
        }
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

void ReceiveFilter::AskTerminal(std::string& answers) {
  asking_ = true;
  told_ = {};
  told_.terminalType = TerminalTold::Answer::Waiting;
  told_.windowSize = TerminalTold::Answer::Waiting;
  toldChanged_ = true;
  remote_.Enable(kOptionTerminalType, answers);
  // On already (the client had offered it): the names can be asked for now.
  if (remote_.State(kOptionTerminalType) == OptionState::Yes) AskNextName(answers);
  remote_.Enable(kOptionWindowSize, answers);
}

void ReceiveFilter::EndAsking(std::string& answers) {
  asking_ = false;
  remote_.Disable(kOptionTerminalType, answers);
  remote_.Disable(kOptionWindowSize, answers);
}

void ReceiveFilter::PeerWill(std::uint8_t option, bool will, std::string& answers) {
  const OptionState before = remote_.State(option);
  if (will) {
    remote_.ReceivedWill(option, answers);
  } else {
    remote_.ReceivedWont(option, answers);
  }
  const OptionState after = remote_.State(option);
  if (!asking_ || after == before) return;
  const bool on = after == OptionState::Yes;
  const bool off = after == OptionState::No;
  if (option == kOptionTerminalType && told_.terminalType == TerminalTold::Answer::Waiting) {
    if (on) {
      AskNextName(answers);
    } else if (off) {  // refused, or turned off part of the way through the names
      told_.terminalType =
          told_.nameCount == 0 ? TerminalTold::Answer::Refused : TerminalTold::Answer::Told;
      toldChanged_ = true;
    }
  } else if (option == kOptionWindowSize && told_.windowSize == TerminalTold::Answer::Waiting &&
             off) {
    told_.windowSize = TerminalTold::Answer::Refused;
    toldChanged_ = true;
  }
}

// A longer body keeps its start: a name is cut to its 40 characters, and
// a window size that long is none.
void ReceiveFilter::BodyByte(std::uint8_t b) {
  if (bodyLength_ < body_.size()) {
    body_[bodyLength_++] = b;
  } else {
    bodyTooLong_ = true;
  }
}

void ReceiveFilter::BodyEnded(std::string& answers) {
  if (bodyOption_ == kOptionWindowSize) {
    if (bodyLength_ != 4 || bodyTooLong_) return;  // not a window size
    told_.columns = static_cast<std::uint16_t>(body_[0] << 8 | body_[1]);
    told_.rows = static_cast<std::uint16_t>(body_[2] << 8 | body_[3]);
    told_.windowSize = TerminalTold::Answer::Told;
    toldChanged_ = true;
    return;
  }
  if (bodyLength_ == 0 || body_[0] != kTerminalTypeIs) return;
  TerminalName({reinterpret_cast<const char*>(body_.data()) + 1, bodyLength_ - 1}, answers);
}

namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

void ReceiveFilter::TerminalName(std::string_view name, std::string& answers) {
  if (told_.terminalType != TerminalTold::Answer::Waiting) return;
  toldChanged_ = true;
  for (std::size_t i = 0; i < told_.nameCount; ++i) {
    if (SameName(told_.names[i], name)) {  // the list has come round
      told_.terminalType = TerminalTold::Answer::Told;
      return;
    }
  }
  told_.names[told_.nameCount++] = std::string(name);
  if (told_.nameCount == TerminalTold::kMaxNames) {
    told_.terminalType = TerminalTold::Answer::Told;
  } else {
    AskNextName(answers);
  }
}

void ReceiveFilter::AskNextName(std::string& answers) {
  const std::uint8_t send[] = {kIac, kSb, kOptionTerminalType, kTerminalTypeSend, kIac, kSe};
  answers.append(reinterpret_cast<const char*>(send), sizeof send);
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
