#include "app/test_screens.h"

#include <span>

#include "door/io/input.h"
#include "door/io/output.h"

namespace {

// How a step's text goes out.
enum class Mode {
  Raw,     // DoorWrite
  RawLn,   // DoorWriteLn
  Pipe,    // DoorWritePipe
  PipeLn,  // DoorWritePipeLn
  Escape,  // SendEscape
};

struct Step {
  Mode mode;
  std::string_view text;
};

void RunSteps(std::span<const Step> steps) {
  for (const Step& s : steps) {
    switch (s.mode) {
      case Mode::Raw: DoorWrite(s.text); break;
      case Mode::RawLn: DoorWriteLn(s.text); break;
      case Mode::Pipe: DoorWritePipe(s.text); break;
      case Mode::PipeLn: DoorWritePipeLn(s.text); break;
      case Mode::Escape: SendEscape(s.text); break;
    }
  }
  TestPause();
}

constexpr Step kAnsiSteps[] = {
    {Mode::Raw, "\x1b[20;1HRow 25 Before Clear Screen"},
    {Mode::RawLn, "Screen Clear Test\x1b[2JScreen Should Be Cleared (note cursor position)."},
    {Mode::RawLn, "\x1b[5;1HClear End of Line Test   12345\x1b[5;25H\x1b[K"},
    {Mode::RawLn, "Line # 5 Should only read Clear End of Line Test, no numbers"},
    {Mode::Raw, "\x1b[5mBlink\x1b[0m "},
    {Mode::Raw, "\x1b[6mRAPID Blink\x1b[0m "},
    {Mode::RawLn, "\x1b[1mHigh\x1b[0m and \x1b[2mLow\x1b[0m Intensity"},
    {Mode::Raw, "\x1b[3mItalics \x1b[0m \x1b[4mUnderline\x1b[0m "},
    {Mode::Raw, "\x1b[7mReverse \x1b[0m"},
    {Mode::RawLn, "\x1b[=1h 80x40 Column Mode"},
    {Mode::RawLn, "Bell \a"},
};

constexpr Step kVt240Steps[] = {
    {Mode::PipeLn, "|14Now Performing VT240 Sequences"},
    {Mode::Raw, "\x1b#6 Double Wide Characters"},
    {Mode::Raw, "\x1b#5 Single Wide Characters"},
    {Mode::RawLn, "\x1b[?3h 132 Column Mode"},
    {Mode::RawLn, "\x1b(0 G0 DEC Special Character Mode"},
    {Mode::RawLn, "\x1b)< G1 DEC Supplimental Character Set"},
    {Mode::RawLn, "\x1b*B G3 ASCII Character Set"},
    {Mode::RawLn, "\x1b#3Double Height Top    P$KeE"},
    {Mode::RawLn, "\x1b#4Double Height Bottom L5liM"},
    {Mode::RawLn, "\x1b"
                  "FV<dd>CC22\x1bG"},
};

constexpr Step kTvi912Steps[] = {
    {Mode::PipeLn, "\x1b)Half \x1b(Intensity"},
    {Mode::PipeLn, "\x1blUnderLine \x1bmoff"},
};

constexpr std::string_view kTune1 = "[M T60O3C32O2A32F16F16F32G32A32A+32O3C16C16C16O2A16 \x0e";
constexpr std::string_view kTune2 = "[M T60O3D16D16D16.C32D16.C32D32E32 \x0e";
constexpr std::string_view kTune3 = "[M T60O3F32G32A8.F32C32F8.C32O2A32O3C8.O2G32A32F8. \x0e";
constexpr std::string_view kTune7 = "[M T60O3C32C32F16A16G16F16D16F8D16G8.D16G8. \x0e";
constexpr std::string_view kTune8 = "[M T60O3C16F16A16G16F16D16E16F16. \x0e";
constexpr std::string_view kTune9 = "[M T60O3D32C16O2A16O3F16.O2A32A16G8 \x0e";
constexpr std::string_view kTune10 = "[M T60O2A16F8.A16G8.O3D16C16O2A16O3F16.A32G16F8 \x0e";

// Only the first tune plays while the text is concealed.
constexpr Step kMusicSteps[] = {
    {Mode::PipeLn, "|14Dixie|10Land |15Music"},
    {Mode::Escape, "[0m"},
    {Mode::Escape, "[23;1H"},
    {Mode::Escape, "[8m"},
    {Mode::Escape, kTune1},
    {Mode::Escape, "[0m"},
    {Mode::Escape, kTune2},
    {Mode::Escape, kTune3},
    {Mode::Escape, kTune1},
    {Mode::Escape, kTune2},
    {Mode::Escape, kTune3},
    {Mode::Escape, kTune7},
    {Mode::Escape, kTune8},
    {Mode::Escape, kTune9},
    {Mode::Escape, kTune10},
    {Mode::Escape, kTune10},
};

}  // namespace

void TestPause() {
  DoorWritePipe("-=:[PAUSE]:=-");
  // Like the menu, the pause enforces the limits and the carrier.
  DoorWaitForKey();
  DoorReadKey();
  DoorClearScreen();
}

void SendEscape(std::string_view text) {
  DoorWrite("\x1b");
  DoorWrite(text);
}

void AnsiTest() { RunSteps(kAnsiSteps); }
void Vt240Test() { RunSteps(kVt240Steps); }
void Tvi912Test() { RunSteps(kTvi912Steps); }
void AnsiMusicTest() { RunSteps(kMusicSteps); }
