#pragma once
// What a caller's client tells about its terminal through the line's own
// protocol when the door asks: telnet's TERMINAL-TYPE (RFC 1091) and window
// size (NAWS, RFC 1073).  Every part is bounded, whatever the client sends.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct TerminalTold {
  // How one question stands.
  enum class Answer : std::uint8_t {
    NotAsked,  // not asked: the line has no such protocol, or the report has not asked
    Waiting,   // asked, not settled (a terminal type's names may have begun)
    Refused,   // the client will not (WONT)
    Told,      // answered
  };
  // A client names its terminal in turn with each name it knows; the door
  // stops at the first name that comes again, or after kMaxNames.  RFC
  // 1091's names are at most 40 characters: a longer one is cut there.
  static constexpr std::size_t kMaxNames = 8;
  static constexpr std::size_t kMaxNameLength = 40;

  Answer terminalType = Answer::NotAsked;
  std::array<std::string, kMaxNames> names{};
  std::size_t nameCount = 0;
  Answer windowSize = Answer::NotAsked;
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;
};
