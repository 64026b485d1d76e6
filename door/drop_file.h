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

// The rules of each kind without lookup or messages: lines in, fields into
// the door's records.  Missing lines read as empty (0 for numbers).
void ParseQuarn(TextFile& file);
void ParseDorinfo(TextFile& file);
void ParseDoorSys(TextFile& file);
void ParseDoor32(TextFile& file);
// Dispatch on the kind; a kind outside 1-4 reads nothing.
void ParseDropFile(int kind, TextFile& file);

// The number at the start of a door32.sys line: blanks skipped, the number
// ending at the first blank or control character, the rest ignored; read
// with TextToNumber, so 0 when it is not a number.
std::int32_t LeadingNumber(const std::string& line);

// The fourth character of a port line ("COM2:") as a digit, else 0.
std::int32_t PortDigit(const std::string& line);

// Finds the drop file of `kind` in DoorSettings.DropFilePath (name
// upper-cased, DORINFO1.DEF standing in for a missing per-node DORINFO) and
// reads it.  When the file is missing: the message on the local console, the
// alert tune, exit code 4.  A kind outside 1-4 reads nothing.
void ReadDropFile(int kind);
