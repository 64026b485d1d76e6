// Text helpers: repeat, upper case, digits, trimming, first word.
#include <gtest/gtest.h>

#include <string>

#include "util/strings.h"

namespace {

TEST(RepeatChar, MakesCountCopiesUpTo255) {
  EXPECT_EQ(RepeatChar('x', 3), "xxx");
  EXPECT_EQ(RepeatChar('\xC4', 74), std::string(74, '\xC4'));
  EXPECT_EQ(RepeatChar('x', 0), "");
  EXPECT_EQ(RepeatChar('x', -4), "");
  EXPECT_EQ(RepeatChar('x', 255).size(), 255u);
  EXPECT_EQ(RepeatChar('x', 300), std::string(255, 'x'));
}

TEST(ToUpperText, ChangesOnlyAsciiLetters) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"abcxyz", "ABCXYZ"},
      {"/home/bbs/node1/", "/HOME/BBS/NODE1/"},
      {"MiXeD 09 {}[]`@", "MIXED 09 {}[]`@"},
      // CP437 letters above 127 are left alone.
      {"\x81\x82\xE9\xA4", "\x81\x82\xE9\xA4"},
      {std::string("a\0b", 3), std::string("A\0B", 3)},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUpperText(c.in), c.out) << c.in;
}

TEST(IsAllDigits, TrueOnlyForDecimalDigits) {
  EXPECT_TRUE(IsAllDigits(""));
  EXPECT_TRUE(IsAllDigits("0123456789"));
  EXPECT_FALSE(IsAllDigits("12a"));
  EXPECT_FALSE(IsAllDigits(" 1"));
  EXPECT_FALSE(IsAllDigits("-1"));
  EXPECT_FALSE(IsAllDigits("$1F"));
}

TEST(TrimSpaces, RemovesOnlySpacesAtBothEnds) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"  a b  ", "a b"}, {"\ta\t", "\ta\t"}, {"   ", ""}, {"", ""}, {"x", "x"}, {" \tx ", "\tx"},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimSpaces(c.in), c.out) << "'" << c.in << "'";
}

TEST(FirstWord, TakesTheTrimmedTextUpToItsFirstSpace) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"  red green ", "red"},
      {"   ", ""},
      {"38400 BAUD,N,8,1", "38400"},
      {"0 BAUD-R,N,8,1", "0"},
      {"word", "word"},
      {"a\tb c", "a\tb"},
      {std::string(255, 'z'), std::string(255, 'z')},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstWord(c.in), c.out) << "'" << c.in << "'";
}

}  // namespace
