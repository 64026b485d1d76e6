#pragma once
// The ANSI emulator's path for a console that keeps no picture (nobody
// watches it: a headless door).  Then door output only has to leave what
// the rest of the door reads: the attribute, the cursor and the
// recogniser's state.

// From `p` on, in the Normal state: the runs of glyphs, CRs, LFs and short
// colour sequences ("ESC [ params m", up to 7 parameter characters) that
// follow, as far as none of them wraps, taken together: the cursor and
// TextAttribute end as byte by byte.  Returns where it stopped: `end`, or
// a byte it leaves to the recogniser (another control or sequence, a
// sequence cut by `end`, the glyph at the window's right edge).
const char* AnsiTrackText(const char* p, const char* end);
