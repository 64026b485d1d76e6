// Pipe colour codes and the colour changes they cause on both screens.  The
// only record of the current colour is the console's TextAttribute; the
// caller's terminal is taken to show what it says, so a sequence is sent
// only when the colour changes.
#include "door/io/pipe.h"

#include <string_view>

#include "door/io/output.h"
#include "door/records.h"
#include "screen/console/write.h"

namespace {

// SGR parameter of each PC colour; 8-15 reuse 0-7, bold carries brightness.
constexpr std::string_view kForegroundParam[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
constexpr std::string_view kBackgroundParam[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};

// Longest sequence: "\e[" "0;" "37" "m".
constexpr std::size_t kMaxColourSequence = 7;

class SequenceBuilder {
 public:
  void Add(std::string_view part) {
    for (char c : part)
      if (length_ < kMaxColourSequence) bytes_[length_++] = c;
  }
  std::string_view Text() const { return {bytes_, length_}; }

 private:
  char bytes_[kMaxColourSequence] = {};
  std::size_t length_ = 0;
};

}  // namespace

std::uint8_t CurrentForeground() { return static_cast<std::uint8_t>(TextAttribute & 0x0F); }

// Bits 4-7 as one number: with the blink bit set it reads background + 8.
std::uint8_t CurrentBackground() { return static_cast<std::uint8_t>(TextAttribute >> 4); }

void SetForeground(std::uint8_t colour) {
  const std::uint8_t current = CurrentForeground();
  if (colour == current) return;
  if (!DoorSession.LocalMode) {
    SequenceBuilder seq;
    seq.Add("\x1b[");
    // Bold is the only way to a bright colour; going back to a dark one
    // needs all attributes off.  Between two bright or two dark colours the
    // terminal's bold state carries over.
    if (current >= 8 && colour <= 7) seq.Add("0;");
    if (current <= 7 && colour >= 8) seq.Add("1;");
    seq.Add(kForegroundParam[colour & 0x07]);
    seq.Add("m");
    SendRemote(seq.Text());
  }
  SetTextColour(colour);
}

void SetBackground(std::uint8_t colour) {
  if (colour == CurrentBackground()) return;
  if (!DoorSession.LocalMode) {
    SequenceBuilder seq;
    seq.Add("\x1b[");
    seq.Add(kBackgroundParam[colour & 0x07]);
    seq.Add("m");
    SendRemote(seq.Text());
  }
  SetBackColour(colour);
}

void SetColours(std::uint8_t foreground, std::uint8_t background) {
  SetForeground(foreground);
  SetBackground(background);
}

bool ParsePipeCode(std::string_view window) {
  if (window.size() < 3 || window[0] != '|') return false;
  char kind = window[1];
  if (kind >= 'a' && kind <= 'z') kind = static_cast<char>(kind - 'a' + 'A');
  const char digit = window[2];
  if (digit < '0' || digit > '9') return false;
  const int d = digit - '0';
  switch (kind) {
    case '0':  // "00"-"09": foregrounds 0-9
      SetForeground(static_cast<std::uint8_t>(d));
      return true;
    case '1':  // "10"-"15": foregrounds 10-15; "16"-"19": backgrounds 0-3
      if (d <= 5)
        SetForeground(static_cast<std::uint8_t>(10 + d));
      else
        SetBackground(static_cast<std::uint8_t>(d - 6));
      return true;
    case '2':  // "20"-"23": backgrounds 4-7
      if (d > 3) return false;
      SetBackground(static_cast<std::uint8_t>(4 + d));
      return true;
    case 'B':  // "B0"-"B7": backgrounds 0-7
      if (d > 7) return false;
      SetBackground(static_cast<std::uint8_t>(d));
      return true;
    default: return false;
  }
}
