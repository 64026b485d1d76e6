// The local cursor's shape from old PC scan-line numbers.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>

#include "screen/console/window.h"
#include "support/console_picture.h"
#include "util/cursor.h"

namespace {

struct LinesCase {
  int start;
  int end;
  bool visible;
  int percent;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << "lines " << c.start << '-' << c.end; }

class CursorLinesTable : public ::testing::TestWithParam<LinesCase> {
 protected:
  void SetUp() override { ResetScreenForTest(); }
};

TEST_P(CursorLinesTable, SetsVisibilityAndSize) {
  const LinesCase& c = GetParam();
  SetCursorLines(c.start, c.end);
  EXPECT_EQ(CursorVisible(), c.visible);
  EXPECT_EQ(CursorPercent(), c.percent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CursorLinesTable,
    ::testing::Values(LinesCase{14, 15, true, 15},   // the small line cursor
                      LinesCase{15, 14, true, 15},   // start above end, no off bit
                      LinesCase{32, 0, false, 99},   // the off marker
                      LinesCase{33, 32, false, 15},  // off marker, one line apart
                      LinesCase{32, 40, true, 99},   // off bit, but start below end
                      LinesCase{32, 32, true, 15},   // equal magnitudes
                      LinesCase{0, 7, true, 99},     // a block
                      LinesCase{-33, 0, true, 99},   // -33 has bit 5 clear
                      LinesCase{-32, 0, false, 99},  // -32 has it set
                      LinesCase{INT_MIN, INT_MAX, true, 99}));

TEST(CursorShape, HideThenShow) {
  ResetScreenForTest();
  HideCursor();
  EXPECT_FALSE(CursorVisible());
  ShowCursor();
  EXPECT_TRUE(CursorVisible());
  EXPECT_EQ(CursorPercent(), 15);
}

TEST(CursorShape, ShowGivesSmallCursorWhateverCameBefore) {
  ResetScreenForTest();
  SetCursorShape(false, 60);
  ShowCursor();
  EXPECT_TRUE(CursorVisible());
  EXPECT_EQ(CursorPercent(), 15);
  SetCursorShape(true, 99);
  ShowCursor();
  EXPECT_EQ(CursorPercent(), 15);
}

}  // namespace
