#pragma once
// Paths: split into directory, name and extension, and files searched for
// in a list of directories.
#include <string>

struct PathParts {
  std::string dir;  // through the last "/" (or "\" or ":")
  std::string name;
  std::string ext;  // from the last "." after the directory, "." included
};
PathParts SplitPath(const std::string& path);
// `dir` with the system's path separator at its end, ready for a name: a
// path that ends in either separator ("/" or "\\") is left alone, an empty
// one becomes the separator.
std::string WithDirectorySeparator(std::string dir);
// `name` as it is spelt on disk if such an entry exists, else the first
// match in the ";"-separated directories, else "" (also for an empty name).
std::string SearchFile(const std::string& name, const std::string& dirs);
