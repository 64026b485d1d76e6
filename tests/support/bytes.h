#pragma once
// Bytes written as their numbers, for telnet commands and other binary
// data in tests: B({255, 251, 1}) is IAC WILL ECHO.
#include <initializer_list>
#include <string>

inline std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}
