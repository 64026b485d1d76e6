// Path lookup that forgives letter case, and shared read-only file reading.
#include "platform/files.h"
#include "platform/file_read.h"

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

namespace {

FileType TypeOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileType::Regular;
  if (S_ISDIR(mode)) return FileType::Directory;
  if (S_ISFIFO(mode)) return FileType::Fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileType::Device;
  if (S_ISSOCK(mode)) return FileType::Socket;
  return FileType::Other;
}

FileType TypeOfResolved(const std::string& real) {
  struct stat st {};
  if (real.empty() || stat(real.c_str(), &st) != 0) return FileType::Missing;
  return TypeOfMode(st.st_mode);
}

}  // namespace

FileType TypeOfFile(const std::string& path) { return TypeOfResolved(ResolvePath(path)); }

FileRead ReadFileShared(const std::string& path, std::string& out, std::size_t maxBytes) {
  out.clear();
  FileRead result;
  const std::string real = ResolvePath(path);
  result.type = TypeOfResolved(real);
  if (result.type == FileType::Missing) return result;
  if (result.type != FileType::Regular) {
    result.outcome = ReadOutcome::NotRegular;
    return result;
  }
  // Non-blocking, so that an entry swapped for a FIFO since the look above
  // cannot hold the open; the look below then refuses it.
  int fd;
  do {
    fd = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return result;
  struct stat st {};
  const bool known = fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    result.type = known ? TypeOfMode(st.st_mode) : FileType::Other;
    result.outcome = ReadOutcome::NotRegular;
    close(fd);
    return result;
  }
  // One byte past the cap tells a file that is too large from one that
  // fills it exactly.
  char buf[4096];
  bool ok = true;
  while (out.size() <= maxBytes) {
    const std::size_t want = std::min(sizeof buf, maxBytes + 1 - out.size());
    ssize_t n = read(fd, buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return EndOfRead(!ok, out, maxBytes);
}

bool AppendToFile(const std::string& path, const std::string& text, int* error) {
  int fd;
  do {
    fd =
        open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (error != nullptr) *error = errno;
    return false;
  }
  // O_APPEND moves to the end and writes as one step, so one write of the
  // whole text is never interleaved with another process's.
  ssize_t n;
  do { n = write(fd, text.data(), text.size()); } while (n < 0 && errno == EINTR);
  const int written = errno;
  close(fd);
  if (n == static_cast<ssize_t>(text.size())) return true;
  if (error != nullptr) *error = n < 0 ? written : ENOSPC;
  return false;
}

}  // namespace platform
