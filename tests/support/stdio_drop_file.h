#pragma once
// The drop file a board writes for a door on the caller's standard input
// and output.
#include <string>

// door32.sys as a Linux board wrote it for a door on standard I/O (comm
// type 0, handle -1: tests/fixtures/dropfiles/synchronet-linux-stdio), with
// `minutes` left on line 9.
std::string StdioDoor32(int minutes);
