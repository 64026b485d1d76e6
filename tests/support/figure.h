#pragma once
// A figure a test measured (a time, a count of bytes), printed beside the
// test's result and kept in its XML record, for reading, never judged.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

inline void Figure(const std::string& name, long long value) {
  ::testing::Test::RecordProperty(name, std::to_string(value));
  std::printf("[  figure  ] %s = %lld\n", name.c_str(), value);
}
