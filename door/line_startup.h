#pragma once
// Makes the connection to the caller usable once the drop file is read:
// opens the line /S or the drop file names (nothing in local mode) and sets
// LineOpen.  The board's handle is checked first (an open TCP connection,
// an open port).  Does not return when the line does not start: the
// start-up failure with exit code 5, the board's handle left open as it was
// given.
void OpenLine();
