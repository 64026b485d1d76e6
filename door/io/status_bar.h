#pragma once
// The sysop's row 25: who is on, the door's name, minutes left, the help
// hint; or the sysop-key help line in its place.  Local console only.
#include <cstdint>

#include "platform/clock.h"

// Minutes the caller has left (may be 0 or negative).
std::int32_t TimeLeft();
// Elapsed whole minutes from `since` to now, across one midnight.
std::int32_t ElapsedMinutesSince(const platform::ClockReading& since);
void DrawStatusBar();
void DrawStatusHelp();
// Rewrite only the time field: the whole number, padded with blanks up to
// the separator in column 65.
void UpdateStatusTime(std::int32_t minutes);
