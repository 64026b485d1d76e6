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

// Open the file read-only (others may read and write it meanwhile) and read
// at most `maxBytes` of it into `out`.  False when it cannot be opened.
bool ReadFileShared(const std::string& path, std::string& out, std::size_t maxBytes);

}  // namespace platform
