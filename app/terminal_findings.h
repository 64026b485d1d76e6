#pragma once
// What the terminal report found out about the caller's terminal: each
// question's answer as it came, and where the questions that measure wrote.
#include "app/terminal_answers.h"
#include "comm/terminal_told.h"

// Where the measuring questions put the cursor or wrote, so that an answer
// can be read against it.
namespace question_place {
// The clear screen question: the cursor goes here before the clear.
constexpr int kClearRow = 5;
constexpr int kClearColumn = 10;
// The wrap question writes one character at the last column of this row
// (not the bottom one, where a wrap would scroll).
constexpr int kWrapRow = 2;
// The character-set question writes U+00E9 and U+2592 in UTF-8 here, five
// bytes: a UTF-8 terminal moves two columns; an 8-bit one that shows every
// byte as a character (CP437, Windows-1252) five; an 8-bit one that takes
// 0x96 and 0x92 as C1 controls (Latin-1, an xterm without UTF-8) three.
// U+2592 alone would leave the last two alike.
constexpr int kCharsetRow = 1;
constexpr int kCharsetColumn = 1;
constexpr int kUtf8Columns = 2;
constexpr int kEveryByteColumns = 5;
constexpr int kLatin1Columns = 3;
// The widest screen taken from an answer; a wider answer is taken as this.
constexpr int kMaxColumns = 999;
}  // namespace question_place

struct TerminalFindings {
  bool local = false;   // local mode: there was no caller's terminal to ask
  Answer status;        // ESC [ 6 n: does it answer at all
  Answer size;          // the cursor sent to 999;999
  Answer clearHome;     // where ESC [ 2 J leaves the cursor
  Answer wrap;          // one character at the last column
  int wrapColumn = 80;  // the last column, as the screen size gave it
  Answer charset;       // U+00E9 and U+2592 in UTF-8
  Answer primary;       // ESC [ c
  Answer secondary;     // ESC [ > c
  Answer name;          // ESC [ > 0 q
  bool telnet = false;  // the line speaks telnet: `told` is what the client said
  TerminalTold told;
};
