#pragma once
// Time between two clock readings, across at most one midnight.
struct ElapsedParts {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
};
ElapsedParts ElapsedTime(int nowHour, int nowMinute, int nowSecond, int startHour, int startMinute,
                         int startSecond);
