#pragma once
// Shows the console model on the sysop's terminal, sounds the door's tones
// there and reads the sysop's keyboard.  With no terminal (standard input
// or output not a terminal, or the caller's line on standard input/output)
// the console is headless: the model works as always, nothing is written to
// standard output, standard input is never read, and local messages go to
// standard error as text.
#include <string_view>

// Takes the sysop's terminal (raw mode), or the cell console, when there is
// one; otherwise, and always with `forceHeadless` (/S), the console stays
// headless.  A taken terminal's restore is registered as an exit procedure.
// Only the first call does anything.
void ConsoleInit(bool forceHeadless);
bool ConsoleIsHeadless();

// Lets go of the sysop's terminal without drawing anything more on it: its
// mode is put back, its keys are no longer read, and the console goes on
// headless (local messages to standard error).  For a door that learns
// during start-up that the terminal it was given is the caller's.
void ConsoleLetGoOfTerminal();

// Bring the terminal up to date with the model now.
void PresenterFlush();
// Flushes when the last flush is at least 20 ms old, looking at the clock
// only every 256th call, so that it is cheap enough for every write.  The
// model's write paths call it so long outputs still show progress.
void PresenterMaybeFlush();
// Hands the terminal back: the last picture, the terminal's own mode, the
// cursor visible below what the door showed, colours reset; the console is
// headless afterwards.  Nothing when headless already.
void PresenterRestore();

// A tone of `hz` for `ms`, returning at its end.  The picture is brought
// up to date first, so what the tone is about is on the screen.  On a
// terminal it sounds on the machine's speaker (platform/sound.h) where
// there is one, else the terminal's bell stands in for it; headless it
// returns at once, with nobody to hear it.
void SoundTone(int hz, int ms);

// A message meant for the sysop outside the caller's mirror (start-up
// failures, help, carrier loss): when headless it also goes to standard
// error as UTF-8 text.  CP437 bytes in, pipe codes already removed.
void ConsoleLogText(std::string_view cp437);
