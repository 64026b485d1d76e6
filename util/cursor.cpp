// The local cursor's shape, given as the start and end scan line of the
// old PC cursor.
#include "util/cursor.h"

#include <cstdint>
#include <cstdlib>

#include "screen/console/window.h"

namespace {

// Scan line value with bit 5 set: the PC's "cursor off" marker.
constexpr std::int64_t kCursorOffBit = 32;
constexpr int kBlockPercent = 99;
constexpr int kLinePercent = 15;

}  // namespace

void SetCursorLines(int start, int end) {
  // 64-bit so the magnitude of any int is defined.
  const std::int64_t s = start;
  const std::int64_t e = end;
  const bool hidden = std::llabs(s) > std::llabs(e) && (s & kCursorOffBit) != 0;
  const int percent = std::llabs(s - e) > 1 ? kBlockPercent : kLinePercent;
  SetCursorShape(!hidden, percent);
}

void ShowCursor() { SetCursorLines(14, 15); }

void HideCursor() {
  SetCursorLines(14, 15);
  SetCursorLines(32, 0);
}
