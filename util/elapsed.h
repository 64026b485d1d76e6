#pragma once
// Time between two clock readings, across at most one midnight.
struct ElapsedParts {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
};
// The time from the start reading to now, both times of day: a now that is
// earlier in the day is on the next one; a now earlier within the same hour
// (a clock set back) gives no time at all.
ElapsedParts ElapsedTime(int nowHour, int nowMinute, int nowSecond, int startHour, int startMinute,
                         int startSecond);
