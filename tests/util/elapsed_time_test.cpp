// ElapsedTime across one midnight.
#include <gtest/gtest.h>

#include "util/elapsed.h"

namespace {

struct Case {
  int nowH, nowM, nowS, startH, startM, startS;
  int hours, minutes, seconds;
};

TEST(ElapsedTime, SplitsTheSpanIntoHoursMinutesSeconds) {
  const Case cases[] = {
      {0, 10, 30, 23, 50, 0, 0, 20, 30},  // across midnight
      {11, 5, 9, 10, 0, 0, 1, 5, 9},     {10, 0, 0, 10, 0, 0, 0, 0, 0},
      {23, 59, 59, 0, 0, 0, 23, 59, 59}, {0, 0, 0, 23, 59, 59, 0, 0, 1},
      {21, 0, 0, 22, 0, 0, 23, 0, 0},  // an earlier hour is the next day
      {12, 0, 59, 12, 0, 0, 0, 0, 59},   {12, 1, 0, 12, 0, 59, 0, 0, 1},
      {10, 20, 0, 10, 30, 0, 0, 0, 0},  // clock set back within the hour
  };
  for (const Case& c : cases) {
    ElapsedParts p = ElapsedTime(c.nowH, c.nowM, c.nowS, c.startH, c.startM, c.startS);
    EXPECT_EQ(p.hours, c.hours) << c.startH << ":" << c.startM << " -> " << c.nowH << ":" << c.nowM;
    EXPECT_EQ(p.minutes, c.minutes)
        << c.startH << ":" << c.startM << " -> " << c.nowH << ":" << c.nowM;
    EXPECT_EQ(p.seconds, c.seconds)
        << c.startH << ":" << c.startM << " -> " << c.nowH << ":" << c.nowM;
  }
}

}  // namespace
