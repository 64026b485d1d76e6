// Paths on Windows, whose file systems ignore letter case themselves: a path
// is found as it is given, and files are read shared with every other
// process.
// Paths are in the ANSI code page, as the command line and the drop files
// give them; they reach the system through its wide-character calls, which
// take a "\\?\" path of any length (the narrow ones stop at MAX_PATH).
#include <windows.h>

#include <algorithm>

#include "platform/files.h"

namespace platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Narrow(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string narrow(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), n, nullptr, nullptr);
  narrow.resize(static_cast<std::size_t>(n - 1));
  return narrow;
}

// The length of the path's root: a drive (C: or C: and a separator), one
// separator, or a server and its share; it has no spelling to look up.
std::size_t RootLength(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    std::size_t at = 2;
    for (int part = 0; part < 2 && at < path.size(); ++part) {
      while (at < path.size() && !IsSeparator(path[at])) ++at;
      if (at < path.size()) ++at;
    }
    return at;
  }
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

}  // namespace

char PathSeparator() { return '\\'; }

// The file system finds the entry whatever the letter case; the path comes
// back with each name spelt as on disk, as the POSIX lookup gives it.
std::string ResolvePath(const std::string& path) {
  if (path.empty() || GetFileAttributesW(Wide(path).c_str()) == INVALID_FILE_ATTRIBUTES) return "";
  std::size_t at = RootLength(path);
  std::string resolved = path.substr(0, at);
  while (at < path.size()) {
    std::size_t end = at;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string name = path.substr(at, end - at);
    if (!name.empty() && name != "." && name != ".." &&
        name.find_first_of("*?") == std::string::npos) {
      WIN32_FIND_DATAW entry{};
      HANDLE found = FindFirstFileW(Wide(resolved + name).c_str(), &entry);
      if (found != INVALID_HANDLE_VALUE) {
        name = Narrow(entry.cFileName);
        FindClose(found);
      }
    }
    resolved += name;
    if (end < path.size()) resolved += path[end];
    at = end + 1;
  }
  return resolved;
}

bool PathExists(const std::string& path) { return !ResolvePath(path).empty(); }

bool ReadFileShared(const std::string& path, std::string& out, std::size_t maxBytes) {
  out.clear();
  if (path.empty()) return false;
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buf[4096];
  bool ok = true;
  while (out.size() < maxBytes) {
    const auto want = static_cast<DWORD>(std::min(sizeof buf, maxBytes - out.size()));
    DWORD got = 0;
    if (!ReadFile(file, buf, want, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    out.append(buf, got);
  }
  CloseHandle(file);
  return ok;
}

}  // namespace platform
