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

}  // namespace telnet
