#pragma once
// The kinds of line to the caller, by the numbers boards write and the
// dispatch takes: door32.sys names the kind on its first line (0, 1 or 2),
// and CommCreate makes the comm object of a kind (1, 2 or 3).
#include <cstdint>

// No line: the sysop plays the caller at the local keyboard.
constexpr std::int32_t kLocalLine = 0;
// A serial port with a modem (SerialComm).
constexpr std::int32_t kSerialLine = 1;
// A telnet connection: a TCP socket the board hands over (TelnetComm).
constexpr std::int32_t kTelnetLine = 2;
// Standard input and output, the board doing the protocol (StdioComm, /S).
constexpr std::int32_t kStdioLine = 3;
