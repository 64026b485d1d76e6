#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

class TestClock : public ::testing::Test {
 protected:
  void TearDown() override { platform::ClearTestClock(); }
};

TEST_F(TestClock, AdvancesInWholeMillisecondsAndWrapsAtMidnight) {
  EXPECT_FALSE(platform::TestClockSet());
  platform::SetTestClock({23, 59, 59, 98});
  ASSERT_TRUE(platform::TestClockSet());
  // 1 ms at a time, as the door's pauses move it: 25 ms from 23:59:59.980.
  for (int i = 0; i < 25; ++i) platform::AdvanceTestClock(1);
  platform::ClockReading now = platform::LocalTimeNow();
  EXPECT_EQ(now.hour, 0);
  EXPECT_EQ(now.minute, 0);
  EXPECT_EQ(now.second, 0);
  EXPECT_EQ(now.hundredths, 0);  // 00:00:00.005
  platform::AdvanceTestClock(5);
  EXPECT_EQ(platform::LocalTimeNow().hundredths, 1);  // the 5 ms were kept
  platform::AdvanceTestClock(-100);                   // never backwards
  EXPECT_EQ(platform::LocalTimeNow().hundredths, 1);
  platform::AdvanceTestClock(3600 * 1000 + 61 * 1000);
  now = platform::LocalTimeNow();
  EXPECT_EQ(now.hour, 1);
  EXPECT_EQ(now.minute, 1);
  EXPECT_EQ(now.second, 1);
}

TEST_F(TestClock, WithoutATestClockNothingMoves) {
  platform::AdvanceTestClock(5000);
  EXPECT_FALSE(platform::TestClockSet());
}

}  // namespace
