// Paths on Windows, whose file systems ignore letter case themselves: a path
// is looked up as it is, and files are read shared with every other process.
// Paths are in the ANSI code page, as the command line and the drop files
// give them.
#include <windows.h>

#include <algorithm>

#include "platform/files.h"

namespace platform {

std::string ResolvePath(const std::string& path) {
  if (path.empty()) return "";
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ? path : "";
}

bool PathExists(const std::string& path) { return !ResolvePath(path).empty(); }

bool ReadFileShared(const std::string& path, std::string& out, std::size_t maxBytes) {
  out.clear();
  if (path.empty()) return false;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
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
