// Time between two clock readings, for the time limit and the status bar.
#include "util/elapsed.h"

ElapsedParts ElapsedTime(int nowHour, int nowMinute, int nowSecond, int startHour, int startMinute,
                         int startSecond) {
  // An earlier hour means one midnight has passed.
  if (nowHour < startHour) nowHour += 24;
  int d = (nowHour * 3600 + nowMinute * 60 + nowSecond) -
          (startHour * 3600 + startMinute * 60 + startSecond);
  // A clock set back within the hour would give a negative span; no time
  // has been used up then, rather than a negative count of minutes.
  if (d < 0) d = 0;
  ElapsedParts parts;
  parts.hours = d / 3600;
  parts.minutes = (d % 3600) / 60;
  parts.seconds = d % 60;
  return parts;
}
