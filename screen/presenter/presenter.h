#pragma once
// Shows the console model on the sysop's terminal, sounds the door's tones
// there and reads the sysop's keyboard.  With no terminal (standard input
// or output not a terminal, or the caller's line on standard input/output)
// the console is headless: the model works as always, nothing is written to
// standard output, standard input is never read, and local messages go to
// standard error as text.
#include <string_view>

// Decide headless or terminal and take the terminal (raw mode).  Registers
// the console's restore as an exit procedure.  `forceHeadless` for /S.
void ConsoleInit(bool forceHeadless);
bool ConsoleIsHeadless();

// Lets go of the sysop's terminal without drawing anything more on it: its
// mode is put back, its keys are no longer read, and the console goes on
// headless (local messages to standard error).  For a door that learns
// during start-up that the terminal it was given is the caller's.
void ConsoleLetGoOfTerminal();

// Bring the terminal up to date with the model now.
void PresenterFlush();
// Cheap; flushes when the last flush is ~20 ms old.  Called by the model's
// write paths so long outputs still show progress.
void PresenterMaybeFlush();
// Last picture, original terminal mode, cursor visible, colours reset.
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
