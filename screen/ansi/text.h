#pragma once
// The ANSI emulator's path for what most door output is: runs of glyphs,
// CRs, LFs and short colour sequences ("ESC [ params m", up to 7 parameter
// characters), as long as none of the runs wraps.  From `p` on, in the
// Normal state, they are taken together with the same effect as byte by
// byte.  Each returns where it stopped: `end`, or a byte it leaves to the
// recogniser (another control or sequence, a sequence cut by `end`, the
// glyph at the window's right edge).

// With the picture: the runs are drawn and the line ends done as one series
// of console steps (ConsoleWriteSteps).
const char* AnsiDrawText(const char* p, const char* end);
// For a console that keeps no picture (nobody watches it: a headless door):
// door output then only has to leave what the rest of the door reads, the
// cursor and TextAttribute; the runs are only counted.
const char* AnsiTrackText(const char* p, const char* end);
