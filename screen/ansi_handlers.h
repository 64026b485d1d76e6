#pragma once
// The actions of the local ANSI emulator, one per recognised control or
// final character.  The recogniser (ansi.cpp) decides which one runs; these
// read their numbers with NextParam and work on the local console.  Every
// sequence handler leaves the recogniser reset.
#include <cstddef>
#include <cstdint>

// Largest parameter value the handlers see.  Values come off the line
// unchecked; saturating here, before any arithmetic, keeps a '\e[99999999A'
// from overflowing or wrapping into a small number.  The screen is 80 x 25,
// so any value above 9999 means the same as 9999 to every handler.
constexpr int kMaxParamValue = 9999;

// Characters of SequenceParams kept; more is no sequence a terminal sends,
// and the text stays bounded however long the line keeps it open.
constexpr std::size_t kMaxSequenceParams = 255;

// Plain text and controls other than ESC, TAB and form feed.
void AnsiShowChar(char ch);
void AnsiTab();
void AnsiFormFeed();

// Finals of ESC "[" sequences.
void AnsiCursorPosition();    // "H", "f"
void AnsiCursorUp();          // "A"
void AnsiCursorDown();        // "B"
void AnsiCursorForward();     // "C"
void AnsiCursorBack();        // "D"
void AnsiEraseDisplay();      // "J"
void AnsiEraseLine();         // "K"
void AnsiGraphicRendition();  // "m"
void AnsiSaveCursor();        // "s"
void AnsiRestoreCursor();     // "u"
