// Splitting paths into directory, name and extension, and finding files.
#include "util/paths.h"

#include "platform/files.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

}  // namespace

PathParts SplitPath(const std::string& path) {
  PathParts parts;
  std::size_t nameStart = 0;
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) {
      nameStart = i;
      break;
    }
  }
  parts.dir = path.substr(0, nameStart);
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < nameStart) dot = path.size();
  parts.name = path.substr(nameStart, dot - nameStart);
  parts.ext = path.substr(dot);
  return parts;
}

std::string WithDirectorySeparator(std::string dir) {
  if (dir.empty() || (dir.back() != '/' && dir.back() != '\\')) dir += platform::PathSeparator();
  return dir;
}

std::string SearchFile(const std::string& name, const std::string& dirs) {
  if (name.empty()) return "";
  std::string found = platform::ResolvePath(name);
  if (!found.empty()) return found;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(';', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      found = platform::ResolvePath(WithDirectorySeparator(dir) + name);
      if (!found.empty()) return found;
    }
    start = end + 1;
  }
  return "";
}
