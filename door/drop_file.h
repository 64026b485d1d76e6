#pragma once
// Drop files: the small text file a board writes before it starts the door,
// saying who the caller is, how long the caller may stay and how the caller
// is connected.  Four kinds (DropFileType); each fills CallerInfo and the
// line fields of DoorSession, and decides LocalMode.
#include <cstdint>
#include <string>

class TextFile;

// The file name of a kind for a node, without directory: "QUARN12.SYS",
// "DORINFO12.DEF", "DOOR.SYS", "DOOR32.SYS" (upper case, as it is looked
// up).  Empty for a kind outside 1-4.
std::string DropFileName(int kind, int node);

// What makes a drop file no drop file at all: refused rather than read
// into a session for nobody.
enum class DropFault {
  None,
  NoLines,      // not a single line (an empty file)
  BadCommType,  // door32.sys line 1 is not a number
};

// The rules of each kind without lookup or messages: lines in, fields into
// the door's records.  Missing lines read as empty (0 for numbers).
void ParseQuarn(TextFile& file);
void ParseDorinfo(TextFile& file);
void ParseDoorSys(TextFile& file);
DropFault ParseDoor32(TextFile& file);
// Reads `file` into the records by the rules of `kind`.  Returns NoLines,
// reading nothing, for a file with no line at all, and door32.sys's own
// fault; a kind outside 1-4 reads nothing.
DropFault ParseDropFile(int kind, TextFile& file);

// A number line of a drop file: TextToNumber of the line, blanks and tabs
// at its end ignored (a board may leave one; "60 " is 60, "60 minutes" is
// still 0).
std::int32_t LineNumber(const std::string& line);

// The number at the start of a door32.sys line: blanks skipped, the number
// ending at the first blank or control character, the rest ignored; read
// with TextToNumber, so 0 when it is not a number.  `isNumber`, when given,
// tells a 0 read from the line from the 0 of a line that holds none.
std::int32_t LeadingNumber(const std::string& line, bool* isNumber = nullptr);

// The fourth character of a port line ("COM2:") as a digit, else 0.
std::int32_t PortDigit(const std::string& line);

// The one-character DORINFO name some boards write past node 9:
// DORINFO0.DEF for node 10, DORINFOA.DEF for 11, B for 12 ... Z for 36;
// "" for other nodes.
std::string DorinfoLetterName(int node);

// Finds the drop file of `kind` in DoorSettings.DropFilePath (name
// upper-cased; for DORINFO the decimal name, then the one-character name,
// then DORINFO1.DEF) and reads it.  Does not return when the file is
// missing, is no plain file, is larger than the read cap, holds no line at
// all, or is a door32.sys whose comm type is no number: a message on the
// local console, the alert tune, exit code 4 (3 for a file that cannot be
// read).  A kind outside 1-4 reads nothing.
void ReadDropFile(int kind);
