#pragma once
// The sysop's row 25: who is on, the door's name, minutes left, the help
// hint; or the sysop-key help line in its place.  Local console only.
#include <cstdint>

#include "platform/clock.h"

// Minutes the caller has left (may be 0 or negative).
std::int32_t TimeLeft();
// Elapsed whole minutes from `since` to now, across one midnight.
std::int32_t ElapsedMinutesSince(const platform::ClockReading& since);
// Draws the whole bar on row 25, then sets the window to rows 1-24, the
// cursor and the colours left as they were; whether the bar is on is the
// caller's to decide.
void DrawStatusBar();
// Puts the sysop-key help line in the bar's place and sets StatusHelpShown;
// does nothing while the status bar is off.
void DrawStatusHelp();
// Rewrites only the time field: the whole number, padded with blanks up to
// the separator in column 65.
void UpdateStatusTime(std::int32_t minutes);
