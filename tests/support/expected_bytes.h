#pragma once
// What the caller receives, written out once as data for the tests that
// check the door's bytes on the line.
#include <string>
#include <vector>

namespace expected {

using namespace std::string_literals;

// IAC WILL ECHO, IAC WILL BINARY, IAC WILL SUPPRESS-GO-AHEAD: the first
// bytes on a telnet line.
inline const std::string kTelnetAnnouncements = "\xff\xfb\x01\xff\xfb\x00\xff\xfb\x03"s;

// The clear screen, with the cursor home that VT and xterm terminals need.
inline const std::string kClear = "\x1b[2J\x1b[H";
inline const std::string kPause = "-=:[PAUSE]:=-";

// The last line of the menu: a test reads up to it.
inline const std::string kMenuEnd = "Selection\x1b[37m:\x1b[36m\r\n";

// The menu after its clear screen and its first colour: the five choices
// and the prompt, ending with kMenuEnd.
inline const std::string kMenuChoices =
    "[\x1b[32m1\x1b[37m] \x1b[36mANSI     Test Suite\r\n"
    "\x1b[37m[\x1b[32m2\x1b[37m] \x1b[36mVT240    Test Suite\r\n"
    "\x1b[37m[\x1b[32m3\x1b[37m] \x1b[36mTVI-912c Test Suite\r\n"
    "\x1b[37m[\x1b[31m4\x1b[37m] \x1b[36mANSI Music\r\n"
    "\x1b[37m[\x1b[32m9\x1b[37m] \x1b[36mQuit\r\n"
    "\x1b[33m\r\n" +
    kMenuEnd;

// The menu, drawn from light grey (the start, or after a screen that
// reset the colour): white needs the bold prefix.
inline const std::string kMenu = kClear + "\x1b[1;37m" + kMenuChoices;

// With /A the menu has one more choice, before Quit's.
inline const std::string kReportChoice =
    "\x1b[37m[\x1b[32m5\x1b[37m] \x1b[36mAutomatic Terminal Report\r\n";
inline std::string WithReportChoice(std::string menu) {
  return menu.insert(menu.find("\x1b[37m[\x1b[32m9"), kReportChoice);
}

// The menu drawn again after a key it does not act on: the colour is
// still the menu's light cyan, so white needs no bold prefix.
inline const std::string kMenuAgain = kClear + "\x1b[37m" + kMenuChoices;

// The menu as a screen shows it, row by row from the top.
inline const std::vector<std::string> kMenuRows = {
    "[1] ANSI     Test Suite",
    "[2] VT240    Test Suite",
    "[3] TVI-912c Test Suite",
    "[4] ANSI Music",
    "[9] Quit",
    "",
    "Selection:",
};

// The ANSI screen ("1") up to its pause prompt.
inline const std::string kAnsiScreen =
    "\x1b[20;1HRow 25 Before Clear Screen"
    "Screen Clear Test\x1b[2JScreen Should Be Cleared (note cursor position).\r\n"
    "\x1b[5;1HClear End of Line Test   12345\x1b[5;25H\x1b[K\r\n"
    "Line # 5 Should only read Clear End of Line Test, no numbers\r\n"
    "\x1b[5mBlink\x1b[0m "
    "\x1b[6mRAPID Blink\x1b[0m "
    "\x1b[1mHigh\x1b[0m and \x1b[2mLow\x1b[0m Intensity\r\n"
    "\x1b[3mItalics \x1b[0m \x1b[4mUnderline\x1b[0m "
    "\x1b[7mReverse \x1b[0m"
    "\x1b[=1h 80x40 Column Mode\r\n"
    "Bell \a\r\n"
    "-=:[PAUSE]:=-";

// The time-up text from light grey, with its beep.
inline const std::string kTimeUp =
    "S\x1b[1;37morry, time's up!  \x1b[0;37mR\x1b[1;37meturning to BBS ...\r\n\a";

// The kick text from the menu's light cyan.
inline const std::string kKickFromMenu = "\x1b[30m% \x1b[0;37mreturning to bbs \x1b[1;30m%\r\n";

}  // namespace expected
