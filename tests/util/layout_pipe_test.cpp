// Pipe-aware layout: stripping and counting codes, padding, centring.
#include <gtest/gtest.h>

#include <string>

#include "screen/console/model.h"
#include "screen/console/window.h"
#include "util/layout.h"

namespace {

struct Case {
  std::string in, out;
};

TEST(StripPipeCodes, RemovesEveryCodeRescanningTheShiftedText) {
  const Case cases[] = {
      {"|07Hello", "Hello"},
      {"|B1x", "x"},
      {"||07", "7"},
      {"ab|", "ab|"},
      {"ab|1", "ab|1"},
      {"|0B", "|0B"},
      {"|X5end", "end"},
      {"a|07b|15c", "abc"},
      {"|0|07", "|0"},    // "|0|" is no code; "|07" is
      {"|||07x", "|7x"},  // "||0" is the code at the second "|"
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(StripPipeCodes(c.in), c.out) << c.in;
}

TEST(PipeCodeLength, CountsOverlappingCodesEach) {
  struct LengthCase {
    std::string in;
    int length;
  };
  const LengthCase cases[] = {
      {"|07Hello", 3}, {"||07", 6}, {"ab|", 0}, {"ab|1", 0},  {"|0B", 0},
      {"|07|15", 6},   {"|B1x", 3}, {"", 0},    {"plain", 0},
  };
  for (const LengthCase& c : cases) EXPECT_EQ(PipeCodeLength(c.in), c.length) << c.in;
}

TEST(PadVisible, CutsOrPadsToTheVisibleWidth) {
  struct PadCase {
    std::string in;
    int width;
    std::string out;
  };
  const PadCase cases[] = {
      {"|07ab", 4, "|07ab  "},
      {"abcdef", 4, "abcd"},
      {"|07abcdef", 4, "|07abcd"},
      {"abcd", 4, "abcd"},
      {"", 3, "   "},
      {"abc", 0, ""},
      {"abc", -2, ""},
      // A code after the cut still counts in the length kept.
      {"abcdef|07", 4, "abcdef|"},
  };
  for (const PadCase& c : cases) {
    EXPECT_EQ(PadVisible(c.in, c.width), c.out) << c.in << " to " << c.width;
  }
}

TEST(PadVisible, StopsAt255Characters) {
  std::string codes;
  for (int i = 0; i < 80; ++i) codes += "|07";  // 240 characters, none visible
  std::string padded = PadVisible(codes, 255);
  EXPECT_EQ(padded.size(), 255u);
  EXPECT_EQ(padded, codes + std::string(15, ' '));
  EXPECT_EQ(PadVisible("x", 1000).size(), 255u);
}

class CentreInWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ConsoleResetModel(); }
  void TearDown() override { ConsoleResetModel(); }
};

TEST_F(CentreInWindowTest, CentresOnTheWindowWidth) {
  const Case cases[] = {
      {"0123456789", std::string(33, ' ') + "0123456789"},
      {"|15"
       "0123456789",
       std::string(33, ' ') + "|15"
                              "0123456789"},
      {std::string(76, 'x'), std::string(76, 'x')},
      {std::string(75, 'x'), " " + std::string(75, 'x')},
      {"", std::string(38, ' ')},
  };
  for (const Case& c : cases) EXPECT_EQ(CentreInWindow(c.in), c.out) << c.in;
}

TEST_F(CentreInWindowTest, OnlyTheWindowWidthCounts) {
  SetWindow(1, 1, 80, 24);
  EXPECT_EQ(CentreInWindow("0123456789"), std::string(33, ' ') + "0123456789");
  SetWindow(1, 1, 40, 25);  // right column 39: 19 - 5 - 1
  EXPECT_EQ(CentreInWindow("0123456789"), std::string(13, ' ') + "0123456789");
}

}  // namespace
