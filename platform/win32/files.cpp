// Paths on Windows, whose file systems ignore letter case themselves: a path
// is found as it is given, and files are read shared with every other
// process.
// Paths are in the ANSI code page, as the command line and the drop files
// give them; they reach the system through its wide-character calls, which
// take a "\\?\" path of any length (the narrow ones stop at MAX_PATH).
#include <windows.h>

#include <algorithm>

#include "platform/file_read.h"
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

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The names Windows keeps for devices in every directory (CON, NUL,
// COM1 ...), with or without an extension, and paths into the device
// namespace: opening one of these opens a device, or a serial port.
FileType DeviceNameType(const std::string& path) {
  if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0) {
    std::string rest;
    for (char c : path.substr(4, 5)) rest += Upper(c);
    return rest == "PIPE\\" || rest == "PIPE/" ? FileType::Fifo : FileType::Device;
  }
  std::size_t start = path.find_last_of("\\/:");
  start = start == std::string::npos ? 0 : start + 1;
  std::string base;
  for (std::size_t i = start; i < path.size() && path[i] != '.'; ++i) base += Upper(path[i]);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices) {
    if (base == device) return FileType::Device;
  }
  if (base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) &&
      base[3] >= '1' && base[3] <= '9') {
    return FileType::Device;
  }
  return FileType::Missing;
}

FileType TypeOfOpenHandle(HANDLE file) {
  switch (GetFileType(file)) {
    case FILE_TYPE_DISK: return FileType::Regular;
    case FILE_TYPE_CHAR: return FileType::Device;
    case FILE_TYPE_PIPE: return FileType::Fifo;
    default: return FileType::Other;
  }
}

// The type as far as it can be told without opening the entry: a file on
// disk reads as Regular until its handle says otherwise.
FileType TypeWithoutOpening(const std::string& path) {
  if (path.empty()) return FileType::Missing;
  const FileType device = DeviceNameType(path);
  if (device != FileType::Missing) return device;
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileType::Missing;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileType::Directory;
  return FileType::Regular;
}

HANDLE OpenShared(const std::string& path) {
  return CreateFileW(Wide(path).c_str(), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

FileType TypeOfFile(const std::string& path) {
  const FileType type = TypeWithoutOpening(path);
  if (type != FileType::Regular) return type;
  HANDLE file = OpenShared(path);
  if (file == INVALID_HANDLE_VALUE) return type;
  const FileType opened = TypeOfOpenHandle(file);
  CloseHandle(file);
  return opened;
}

FileRead ReadFileShared(const std::string& path, std::string& out, std::size_t maxBytes) {
  out.clear();
  FileRead result;
  result.type = TypeWithoutOpening(path);
  if (result.type == FileType::Missing) return result;
  if (result.type != FileType::Regular) {
    result.outcome = ReadOutcome::NotRegular;
    return result;
  }
  HANDLE file = OpenShared(path);
  if (file == INVALID_HANDLE_VALUE) return result;
  result.type = TypeOfOpenHandle(file);
  if (result.type != FileType::Regular) {
    CloseHandle(file);
    result.outcome = ReadOutcome::NotRegular;
    return result;
  }
  // One byte past the cap tells a file that is too large from one that
  // fills it exactly.
  char buf[4096];
  bool ok = true;
  while (out.size() <= maxBytes) {
    const auto want = static_cast<DWORD>(std::min(sizeof buf, maxBytes + 1 - out.size()));
    DWORD got = 0;
    if (!ReadFile(file, buf, want, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    out.append(buf, got);
  }
  CloseHandle(file);
  return EndOfRead(!ok, out, maxBytes);
}

bool AppendToFile(const std::string& path, const std::string& text, int* error) {
  // A handle with append access alone writes at the end of the file as one
  // step, whoever else appends meanwhile.
  HANDLE file = CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (error != nullptr) *error = static_cast<int>(GetLastError());
    return false;
  }
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  const DWORD code = GetLastError();
  CloseHandle(file);
  if (ok && written == text.size()) return true;
  if (error != nullptr) *error = ok ? static_cast<int>(ERROR_DISK_FULL) : static_cast<int>(code);
  return false;
}

}  // namespace platform
