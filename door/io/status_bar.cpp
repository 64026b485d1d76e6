#include "door/io/status_bar.h"

#include <string>

#include "door/io/pipe.h"
#include "door/records.h"
#include "screen/console/window.h"
#include "screen/console/write.h"
#include "util/cursor.h"
#include "util/door_clock.h"
#include "util/elapsed.h"
#include "util/layout.h"
#include "util/local_write.h"
#include "util/strings.h"

namespace {

constexpr int kStatusRow = 25;
constexpr int kTimeColumn = 60;
// Columns 60-64: the time field runs up to the bar's separator in column 65,
// so the five digits of the largest time a drop file gives fit whole.
constexpr std::size_t kTimeFieldWidth = 5;
constexpr const char* kHelpLine =
    "  alt-c / chat  \xB3  alt-h / hangup  \xB3  alt-k / kick  \xB3  alt-z / return ";

enum class Tint { Background, Text, Bracket, High };

std::uint8_t TintColour(Tint tint) {
  switch (tint) {
    case Tint::Text: return DoorSettings.StatusTextColour;
    case Tint::Bracket: return DoorSettings.StatusBracketColour;
    case Tint::High: return DoorSettings.StatusHighColour;
    case Tint::Background: break;
  }
  return DoorSettings.StatusTextColour;
}

struct BarWrite {
  int column;
  Tint tint;
  std::string text;
};

}  // namespace

std::int32_t ElapsedMinutesSince(const platform::ClockReading& since) {
  platform::ClockReading now = LocalTime();
  ElapsedParts e =
      ElapsedTime(now.hour, now.minute, now.second, since.hour, since.minute, since.second);
  return e.hours * 60 + e.minutes;
}

std::int32_t TimeLeft() {
  return CallerInfo.TimeLimit - ElapsedMinutesSince(DoorSession.StartTime);
}

void DrawStatusBar() {
  HideCursor();
  int column = CursorColumn();
  int row = CursorRow();
  std::uint8_t fg = CurrentForeground();
  std::uint8_t bg = CurrentBackground();

  // The seventeen writes, in order; later ones over earlier ones.
  const BarWrite writes[] = {
      {1, Tint::Background, std::string(80, ' ')},
      {1, Tint::Text, CentreInWindow(DoorSettings.DoorName)},
      {1, Tint::Bracket, " [    ]"},
      {53, Tint::Bracket, "[    ]      \xB3 "},
      {3, Tint::High, "u"},
      {4, Tint::Text, "ser"},
      {54, Tint::High, "t"},
      {55, Tint::Text, "ime"},
      {67, Tint::High, "a"},
      {68, Tint::Text, "lt"},
      {70, Tint::Bracket, "-"},
      {71, Tint::High, "z "},
      {73, Tint::Bracket, "/"},
      {75, Tint::High, "h"},
      {76, Tint::Text, "elp  "},
      {9, Tint::High, CallerInfo.UserName},
      {kTimeColumn, Tint::High, NumberToText(TimeLeft())},
  };
  SetBackColour(DoorSettings.StatusBarBg);
  bool haveColour = false;
  std::uint8_t lastColour = 0;
  for (const BarWrite& w : writes) {
    if (w.tint != Tint::Background) {
      std::uint8_t colour = TintColour(w.tint);
      if (!haveColour || colour != lastColour) SetTextColour(colour);
      haveColour = true;
      lastColour = colour;
    }
    WriteAtPosition(w.column, kStatusRow, w.text);
  }

  SetWindow(1, 1, 80, 24);
  SetTextColour(fg);
  SetBackColour(bg);
  MoveCursor(column, row);
  ShowCursor();
}

void DrawStatusHelp() {
  if (!DoorSettings.StatusBarEnabled) return;
  DoorSession.StatusHelpShown = true;
  std::uint8_t fg = CurrentForeground();
  std::uint8_t bg = CurrentBackground();
  SetBackColour(DoorSettings.StatusBarBg);
  SetTextColour(DoorSettings.StatusTextColour);
  WriteAtPosition(1, kStatusRow, PadVisible(kHelpLine, 79));
  SetTextColour(fg);
  SetBackColour(bg);
}

void UpdateStatusTime(std::int32_t minutes) {
  std::uint8_t fg = CurrentForeground();
  std::uint8_t bg = CurrentBackground();
  SetTextColour(DoorSettings.StatusHighColour);
  SetBackColour(DoorSettings.StatusBarBg);
  // Padded with blanks, so no digit of a longer earlier figure stays; a
  // longer figure is written whole, as the full drawing writes it.
  std::string field = NumberToText(minutes);
  if (field.size() < kTimeFieldWidth) field.append(kTimeFieldWidth - field.size(), ' ');
  WriteAtPosition(kTimeColumn, kStatusRow, field);
  SetTextColour(fg);
  SetBackColour(bg);
}
