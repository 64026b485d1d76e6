#pragma once
// Door output: the only way the door writes to the caller.  Every byte goes
// to the line (unless in local mode) and to the local ANSI emulator.
#include <string_view>

void DoorWrite(std::string_view text);
void DoorWriteLn(std::string_view text);
void DoorNewLine();
void SendRemote(std::string_view text);
void DoorWritePipe(std::string_view text);
void DoorWritePipeLn(std::string_view text);
void DoorClearScreen();
void DoorBeep();
