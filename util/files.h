#pragma once
// File existence and the guarded open of the configuration and drop files.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files.h"

// Whether `path` names an entry, its letter case forgiven per component (a
// directory counts too); no directory list is searched.
bool FileIsPresent(const std::string& path);

// `path` as a whole path: a relative one is taken from the current
// directory (the door's own folder once DoorInit ran).
std::string FullPath(const std::string& path);

// A text file read line by line: lines end with LF or CR LF, carriage
// returns are not part of a line, a byte 0x1A ends the file.
class TextFile {
 public:
  TextFile() = default;
  explicit TextFile(std::string bytes);
  // True at the end of the file (or at a 0x1A).
  bool AtEnd() const;
  // The next line cut to `capacity` characters; the rest of the line is
  // skipped.  At the end of the file: "".
  std::string ReadLine(std::size_t capacity = 255);

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

// Largest file the readers look at; drop files and the configuration are a
// few hundred bytes, so a larger file is not theirs to read.
constexpr std::size_t kMaxTextFileBytes = 1 << 20;

// Why the guarded open gave no file.
enum class OpenFault {
  None,
  Unreadable,  // still not opened after every attempt
  Directory,   // a directory of that name: refused at once, no retries
  NotPlain,    // a FIFO, a device or a socket: refused at once, never opened
  TooLarge,    // more than kMaxTextFileBytes
};

struct GuardedFile {
  TextFile text;  // the whole file when fault is None
  OpenFault fault = OpenFault::None;
  platform::FileType type = platform::FileType::Missing;  // what the path names
};

// Reads `path` whole, opened read-only and shared: a regular file only,
// opened without waiting on anything; while the system refuses the open
// (the board holds the file), 5000 attempts 1 ms apart.  Shows nothing: the
// caller words the fault.
GuardedFile OpenWithRetry(const std::string& path);

// "a FIFO", "a directory" ...: what a file type is, for messages.
std::string FileTypeWords(platform::FileType type);
