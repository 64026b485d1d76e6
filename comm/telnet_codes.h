#pragma once
// The telnet command and option bytes the line and the board stand-in use
// (RFC 854, and the option RFCs named beside each option).
#include <cstdint>

namespace telnet {

constexpr std::uint8_t kIac = 255;
constexpr std::uint8_t kDont = 254;
constexpr std::uint8_t kDo = 253;
constexpr std::uint8_t kWont = 252;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kSe = 240;

constexpr std::uint8_t kOptionBinary = 0;           // binary transmission, RFC 856
constexpr std::uint8_t kOptionEcho = 1;             // echo, RFC 857
constexpr std::uint8_t kOptionSuppressGoAhead = 3;  // suppress go-ahead, RFC 858
constexpr std::uint8_t kOptionTerminalType = 24;    // terminal type, RFC 1091
constexpr std::uint8_t kOptionWindowSize = 31;      // negotiate about window size (NAWS), RFC 1073

// TERMINAL-TYPE's subnegotiation: IAC SB 24 SEND IAC SE asks for a name,
// IAC SB 24 IS name IAC SE gives one.
constexpr std::uint8_t kTerminalTypeIs = 0;
constexpr std::uint8_t kTerminalTypeSend = 1;

}  // namespace telnet
