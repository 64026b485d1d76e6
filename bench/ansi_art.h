#pragma once
// Streams the benchmarks feed the door.
//
// A made-up but typical ANSI-art stream, the kind a board's doors and menus
// send: 80-column lines of CP437 shading and block characters in changing
// SGR colours, some cursor positioning, text, CR LF line ends, the odd
// screen clear, and byte 255 (CP437's non-breaking blank, common in art)
// here and there, so telnet's doubling has work to do.  Deterministic: the
// same bytes on every run.
#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

inline std::string AnsiArtStream(std::size_t bytes) {
  static const char kShades[] = "\xb0\xb1\xb2\xdb\xdc\xdf\xdd\xde\xfe\xff";
  static const char* const kColours[] = {"\x1b[0;31m", "\x1b[1;33m",   "\x1b[0;34;47m",
                                         "\x1b[1;32m", "\x1b[0m",      "\x1b[1;35;40m",
                                         "\x1b[36m",   "\x1b[1;37;44m"};
  static const char kText[] = " The Board of Bytes - node 1 - call again ";
  std::string out;
  out.reserve(bytes + 256);
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  int line = 0;
  while (out.size() < bytes) {
    if (line % 50 == 0) out += "\x1b[2J\x1b[H";
    if (line % 7 == 3) {
      out += "\x1b[" + std::to_string(1 + next(24)) + ";" + std::to_string(1 + next(40)) + "H";
    }
    int column = 0;
    while (column < 79) {
      out += kColours[next(8)];
      int run = 1 + static_cast<int>(next(12));
      if (next(6) == 0) {
        for (int i = 0; i < run && column < 79; ++i, ++column)
          out += kText[static_cast<std::size_t>(column + i) % (sizeof kText - 1)];
      } else {
        char shade = kShades[next(sizeof kShades - 1)];
        for (int i = 0; i < run && column < 79; ++i, ++column) out += shade;
      }
    }
    out += "\x1b[0m\r\n";
    ++line;
  }
  out.resize(bytes);
  return out;
}

// Plain text as a bulletin or a help file sends it: lines of words with
// CR LF, no colour, and a byte 255 (the non-breaking blank) in every line.
inline std::string TextStream(std::size_t bytes) {
  static const char* const kLines[] = {
      "Welcome to the board! New users please read the rules in bulletin 1.",
      "The file areas are open\xff"
      "24 hours; uploads earn double credit.",
      "Door games: pick one from the menu, press 9 to leave any of them.",
      "Sysop chat is available most evenings; page with the C key.",
  };
  std::string out;
  out.reserve(bytes + 128);
  for (std::size_t i = 0; out.size() < bytes; ++i) {
    out += kLines[i % 4];
    out += "\r\n";
  }
  out.resize(bytes);
  return out;
}

// The bytes a telnet line carries for `text`: every 255 doubled.
inline std::string TelnetEscaped(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    out += c;
    if (static_cast<std::uint8_t>(c) == 255) out += c;
  }
  return out;
}

}  // namespace bench
