// Path lookup that forgives letter case, and shared read-only file reading.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace platform {
namespace {

bool EntryExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// The first entry of `dir` whose name equals `name` ignoring ASCII case.
std::string FindCaseInsensitive(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return "";
  std::string found;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

char PathSeparator() { return '/'; }

std::string ResolvePath(const std::string& path) {
  if (path.empty()) return "";
  if (EntryExists(path)) return path;

  // Walk the components: each exactly if it exists, else case-insensitively.
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);

  std::string resolved = path[0] == '/' ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& name = parts[i];
    std::string candidate = resolved + name;
    if (name != "." && name != ".." && !EntryExists(candidate)) {
      std::string match = FindCaseInsensitive(resolved, name);
      if (match.empty()) return "";
      candidate = resolved + match;
    }
    resolved = candidate;
    if (i + 1 < parts.size()) resolved += '/';
  }
  if (path.size() > 1 && path.back() == '/') resolved += '/';
  return EntryExists(resolved) ? resolved : "";
}

bool PathExists(const std::string& path) { return !ResolvePath(path).empty(); }

bool ReadFileShared(const std::string& path, std::string& out, std::size_t maxBytes) {
  out.clear();
  std::string real = ResolvePath(path);
  if (real.empty()) return false;
  int fd;
  do { fd = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  char buf[4096];
  bool ok = true;
  while (out.size() < maxBytes) {
    ssize_t want = static_cast<ssize_t>(std::min(sizeof buf, maxBytes - out.size()));
    ssize_t n = read(fd, buf, static_cast<std::size_t>(want));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return ok;
}

}  // namespace platform
