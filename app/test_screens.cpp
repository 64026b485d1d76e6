#include "app/test_screens.h"

#include <span>

#include "door/io/input.h"
#include "door/io/output.h"
#include "door/records.h"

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

// What a screen switched on the caller's terminal that a clear does not
// put back, undone after its pause key and before its clear, so that the
// menu and the board after the door are readable on VT and xterm
// terminals.  An ANSI-BBS terminal ignores these bytes or the clear right
// after them wipes them out.
struct Restore {
  // For the caller alone: the sysop's mirror has no character sets, shift
  // state or column modes.
  std::string_view terminal;
  // ESC [ 0 m on both screens, so that the door's colour follows it.
  bool attributes = false;
};

// SI (0x0F): G0 in use again after a screen ended on SO.
constexpr std::string_view kShiftIn = "\x0f";
// G0 and G1 back to ASCII.
constexpr std::string_view kAsciiSets = "\x1b(B\x1b)B";
// The VT240 screen's sets, and 80 columns after its 132.
constexpr std::string_view kVt240Restore = "\x1b(B\x1b)B\x1b[?3l";

void PauseThenRestore(const Restore& restore) {
  DoorWritePipe("-=:[PAUSE]:=-");
  // Like the menu, the pause enforces the limits and the carrier.
  DoorWaitForKey();
  DoorReadKey();
  if (!restore.terminal.empty() && !DoorSession.LocalMode) SendRemote(restore.terminal);
  if (restore.attributes) DoorWrite("\x1b[0m");
  DoorClearScreen();
}

void RunSteps(std::span<const Step> steps, const Restore& restore) {
  for (const Step& s : steps) {
    switch (s.mode) {
      case Mode::Raw: DoorWrite(s.text); break;
      case Mode::RawLn: DoorWriteLn(s.text); break;
      case Mode::Pipe: DoorWritePipe(s.text); break;
      case Mode::PipeLn: DoorWritePipeLn(s.text); break;
      case Mode::Escape: SendEscape(s.text); break;
    }
  }
  PauseThenRestore(restore);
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

void TestPause() { PauseThenRestore({}); }

void SendEscape(std::string_view text) {
  DoorWrite("\x1b");
  DoorWrite(text);
}

// The ANSI screen resets its own attributes and switches nothing that
// outlasts a clear.
void AnsiTest() { RunSteps(kAnsiSteps, {}); }
// G0 to DEC line drawing, G1 to DEC supplemental, 132 columns, and the
// title's yellow, which its raw texts keep.  (G2, set to ASCII, is only
// ever reached by a single or locking shift that nothing sends.)
void Vt240Test() { RunSteps(kVt240Steps, {kVt240Restore, true}); }
// ESC ) and ESC ( are half intensity on and off on a TVI-912c, but
// designate G1 (Swedish, by the "H") and G0 on a VT220.
void Tvi912Test() { RunSteps(kTvi912Steps, {kAsciiSets, false}); }
// Every tune ends with SO, the end of an ANSI music string, which shifts a
// VT terminal to G1.
void AnsiMusicTest() { RunSteps(kMusicSteps, {kShiftIn, false}); }
