// TextToNumber and NumberToText: the number rules every reader relies on.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "util/strings.h"

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

struct TextCase {
  std::string text;
  std::int32_t number;
};

TEST(TextToNumber, FollowsTheNumberRules) {
  const TextCase cases[] = {
      {" 42", 42},
      {"42 ", 0},
      {"07", 7},
      {"-3", -3},
      {"B0", 0},
      {"$1F", 31},
      {"", 0},
      {"   ", 0},
      {"+7", 7},
      {"+", 0},
      {"-", 0},
      {"$", 0},
      {"-$", 0},
      {"$ff", 255},
      {"$fF", 255},
      {"-$10", -16},
      {"+$a", 10},
      {"$-1", 0},
      {"$G", 0},
      {"1$", 0},
      {"1 2", 0},
      {"--1", 0},
      {"- 5", 0},
      {"\t5", 0},
      {"5\t", 0},
      {"12a", 0},
      {"  -0", 0},
      {"2400", 2400},
      {std::string("4\0", 2), 0},
      {"\xff"
       "1",
       0},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(TextToNumber(c.text), c.number) << "text '" << c.text << "'";
  }
}

TEST(TextToNumber, ClampsOutsideThe32BitRange) {
  const TextCase cases[] = {
      {"2147483647", kMax},
      {"2147483648", kMax},
      {"-2147483648", kMin},
      {"-2147483649", kMin},
      {"99999999999999999999999999999999", kMax},
      {"-99999999999999999999999999999999", kMin},
      {"$7FFFFFFF", kMax},
      {"$80000000", kMax},
      {"$FFFFFFFF", kMax},
      {"-$80000000", kMin},
      {"$FFFFFFFFFFFFFFFFFFFFFFFFFFFF", kMax},
      {"0000000000000000000000000000042", 42},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(TextToNumber(c.text), c.number) << "text '" << c.text << "'";
  }
}

TEST(NumberToText, WritesDecimalWithoutPadding) {
  const TextCase cases[] = {
      {"0", 0}, {"-5", -5}, {"7", 7}, {"38400", 38400}, {"2147483647", kMax}, {"-2147483648", kMin},
  };
  for (const TextCase& c : cases) EXPECT_EQ(NumberToText(c.number), c.text);
}

TEST(NumberToText, ReadsBackThroughTextToNumber) {
  // A spread of values over the whole range, both ends included.
  for (std::int64_t v = kMin; v <= kMax; v += 9876543) {
    auto n = static_cast<std::int32_t>(v);
    EXPECT_EQ(TextToNumber(NumberToText(n)), n);
  }
  EXPECT_EQ(TextToNumber(NumberToText(kMax)), kMax);
}

}  // namespace
