#pragma once
// File lookup and reading.  Names the door builds are upper-cased (boards on
// case-insensitive systems never cared); here every path component is matched
// exactly first and otherwise case-insensitively within its directory, so
// "/HOME/BBS/DOOR32.SYS" finds /home/bbs/door32.sys.
#include <cstddef>
#include <string>

namespace platform {

// The separator this system writes between a directory and a name: '/' on
// POSIX, '\\' on Windows (whose "\\?\" paths, the long ones, take no
// other).
char PathSeparator();

// The path as it exists on disk (exact match per component, else the first
// case-insensitive match in directory order), or "" when nothing matches.
std::string ResolvePath(const std::string& path);

// True when an entry (file or directory) matches `path` as above.
bool PathExists(const std::string& path);

// What an entry is.  Only a regular file is ever opened for reading: a FIFO
// would hold the open (or the read) until some writer came, and a device or
// a socket is nobody's drop file.
enum class FileType {
  Missing,  // nothing matches the path
  Regular,
  Directory,
  Fifo,    // a named pipe
  Device,  // a character or block device (on Windows: CON, NUL, COM1 ...)
  Socket,
  Other,
};
// The type of the entry `path` names (links followed), without opening it.
FileType TypeOfFile(const std::string& path);

enum class ReadOutcome {
  Read,        // `out` holds the whole file
  NotOpened,   // missing, or refused by the system (locked, no access): try again
  NotRegular,  // no regular file (see FileType): trying again will not help
  TooLarge,    // more than `maxBytes`: `out` is empty
};
struct FileRead {
  ReadOutcome outcome = ReadOutcome::NotOpened;
  FileType type = FileType::Missing;  // what was found
};

// Opens a regular file read-only (others may read and write it meanwhile)
// and reads all of it into `out`, never waiting for anything but the disk:
// an entry that is no regular file is not opened at all (and is looked at
// again once open, in case it was replaced meanwhile).
FileRead ReadFileShared(const std::string& path, std::string& out, std::size_t maxBytes);

// Appends `text` at the end of the file `path` (made when missing) with one
// write, so that the lines several processes append at the same moment
// never mix.  Never waits for a reader (a FIFO without one fails).  False
// with *error (the platform's code) when the text did not go in whole.
bool AppendToFile(const std::string& path, const std::string& text, int* error);

}  // namespace platform
