#include "support/terminal_caller.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "support/bytes.h"
#include "support/door_process.h"
#include "support/waiting.h"

namespace {

constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                       kSe = 240;
constexpr std::uint8_t kTtype = 24, kNaws = 31, kIs = 0, kSend = 1;

}  // namespace

TerminalCaller::TerminalCaller(int readFd, int writeFd, TelnetClientPlay client, int columns,
                               int rows)
    : readFd_(readFd),
      writeFd_(writeFd),
      client_(std::move(client)),
      columns_(columns),
      rows_(rows),
      renderer_(columns, rows) {}

std::string TerminalCaller::PlayUntil(const std::string& needle, int ms) {
  const long long deadline = NowMs() + ms;
  std::string shown;
  while (shown.find(needle) == std::string::npos) {
    const long long left = deadline - NowMs();
    if (left <= 0) break;
    pollfd p{readFd_, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buf[65536];
    const ssize_t n = read(readFd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const std::string data = Take(std::string(buf, static_cast<std::size_t>(n)));
    shown += data;
    renderer_.Feed(data);
    // The terminal's answers to what it was just shown.
    std::string answers = renderer_.Answers(kPictureMs);
    if (client_.telnet) {
      std::string escaped;
      for (char c : answers) {
        escaped.push_back(c);
        if (static_cast<std::uint8_t>(c) == kIac) escaped.push_back(c);
      }
      answers = escaped;
    }
    Send(answers);
  }
  return shown;
}

std::string TerminalCaller::Take(const std::string& bytes) {
  if (!client_.telnet) return bytes;
  std::string data;
  for (const char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    switch (state_) {
      case State::Data:
        if (b == kIac) {
          state_ = State::Iac;
        } else {
          data.push_back(ch);
        }
        break;
      case State::Iac:
        if (b == kIac) {
          data.push_back(ch);
          state_ = State::Data;
        } else if (b >= kWill && b <= kDont) {
          verb_ = b;
          state_ = State::Option;
        } else if (b == kSb) {
          body_.clear();
          state_ = State::Sb;
        } else {
          state_ = State::Data;
        }
        break;
      case State::Option:
        doorCommands_ += B({kIac, verb_, b});
        Command(verb_, b);
        state_ = State::Data;
        break;
      case State::Sb:
        if (b == kIac) {
          state_ = State::SbIac;
        } else {
          body_.push_back(ch);
        }
        break;
      case State::SbIac:
        if (b == kSe) {
          doorCommands_ += B({kIac, kSb}) + body_ + B({kIac, kSe});
          Subnegotiation();
          state_ = State::Data;
        } else {
          body_.push_back(ch);
          state_ = State::Sb;
        }
        break;
    }
  }
  return data;
}

// The client keeps its own side by the Q method too: it answers only a
// request that changes something.
void TerminalCaller::Command(std::uint8_t verb, std::uint8_t option) {
  const bool agree =
      (option == kTtype && !client_.names.empty()) || (option == kNaws && client_.tellsSize);
  bool& on = option == kTtype ? ttypeOn_ : nawsOn_;
  if (verb == kDo) {
    if (!agree) {
      Send(B({kIac, kWont, option}));
    } else if (!on) {
      on = true;
      Send(B({kIac, kWill, option}));
      if (option == kNaws) {
        Send(B({kIac, kSb, kNaws, columns_ >> 8, columns_ & 0xFF, rows_ >> 8, rows_ & 0xFF, kIac,
                kSe}));
      }
    }
  } else if (verb == kDont && agree && on) {
    on = false;
    nextName_ = 0;  // a list asked for again starts at its first name
    Send(B({kIac, kWont, option}));
  }
}

void TerminalCaller::Subnegotiation() {
  if (body_.size() != 2 || static_cast<std::uint8_t>(body_[0]) != kTtype ||
      static_cast<std::uint8_t>(body_[1]) != kSend || !ttypeOn_) {
    return;
  }
  const std::string& name = client_.names[std::min(nextName_, client_.names.size() - 1)];
  ++nextName_;
  Send(B({kIac, kSb, kTtype, kIs}) + name + B({kIac, kSe}));
}

void TerminalCaller::Send(const std::string& bytes) {
  if (bytes.empty()) return;
  if (client_.telnet && static_cast<std::uint8_t>(bytes[0]) == kIac) clientCommands_ += bytes;
  SendAll(writeFd_, bytes);
}
