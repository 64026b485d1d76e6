#pragma once
// Turns a key as a cell console reports it (what it types, its PC scan code
// and the modifiers held) into PC keys, the same the terminal's key decoder
// (keyboard_decoder.h) gives for the same key:
//
//   Alt (not AltGr) with a key that has a scan code   0, the scan code
//   a character: printable ones                       their code page 437
//                byte, else dropped
//                control codes (Enter, Tab, Esc,      themselves
//                Ctrl-letters)
//                DEL (Ctrl-Backspace), Backspace      8
//                NUL (Ctrl-Space)                     dropped
//   no character: F1-F10, the cursor and editing      0, the scan code
//                keys (Home, arrows, PgUp, End,
//                PgDn, Ins, Del), with any modifier
//   anything else (Shift, Ctrl or Alt alone, ...)     dropped
#include <string>

#include "platform/cell_console.h"

// Appends the PC keys of `key` to `keys`, by the table above; nothing for a
// key it drops.
void AppendPcKeys(const platform::ConsoleKey& key, std::string& keys);
