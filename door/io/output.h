#pragma once
// Door output: the only way the door writes to the caller.  What is written
// goes to the line (unless in local mode) and to the local screen, so the
// sysop sees what the caller sees; SendRemote alone reaches the caller
// only.
#include <string_view>

// Writes `text` to both screens: queued on the line (unless in local mode),
// then shown by the local ANSI emulator.  How much the line took is not
// looked at: a line that cannot take the bytes has lost its carrier, which
// the key wait notices.
void DoorWrite(std::string_view text);
// DoorWrite of `text` and CR LF joined into one door text, which holds at
// most 255 characters: a longer text is cut to 255, and a line end past the
// 255th is dropped.
void DoorWriteLn(std::string_view text);
// CR LF to both screens.
void DoorNewLine();
// Queues `text` for the caller alone: the local screen is not shown it.
// Its NULs are dropped; without a line (local mode) nothing is sent.
void SendRemote(std::string_view text);
// Writes `text` to both screens with its pipe colour codes acted on and not
// shown (ParsePipeCode): a code changes the colour where it stands, any
// other "|" is written as it is.
void DoorWritePipe(std::string_view text);
// DoorWritePipe of `text` and CR LF, joined and cut as DoorWriteLn's.
void DoorWritePipeLn(std::string_view text);
// Clears both screens and homes both cursors: ESC [ 2 J and ESC [ H to the
// caller (a VT terminal's clear does not home), the local window cleared.
void DoorClearScreen();
void DoorBeep();
