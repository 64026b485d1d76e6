// File existence and the guarded open of the configuration and drop files.
#include "util/files.h"

#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/process.h"
#include "util/door_clock.h"

namespace {

// Another process (the board writing the drop file) may hold the file for a
// moment; 5000 attempts 1 ms apart wait five seconds or more for it.
constexpr int kOpenAttempts = 5000;
constexpr int kOpenPauseMs = 1;

}  // namespace

// The path itself, letter case forgiven per component; no directory list
// is searched.  A directory counts too.
bool FileIsPresent(const std::string& path) { return !platform::ResolvePath(path).empty(); }

std::string FullPath(const std::string& path) {
  if (path.empty()) return path;
  const bool rooted = path[0] == '/' || path[0] == '\\' || (path.size() >= 2 && path[1] == ':');
  return rooted ? path : platform::CurrentDirectory() + path;
}

GuardedFile OpenWithRetry(const std::string& path) {
  GuardedFile result;
  std::string bytes;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const platform::FileRead read = platform::ReadFileShared(path, bytes, kMaxTextFileBytes);
    result.type = read.type;
    // The pause follows every attempt, a successful one too.  It draws
    // nothing: a door that cannot start must leave a terminal that may be
    // the caller's as it found it.
    PauseWithoutDrawing(kOpenPauseMs);
    switch (read.outcome) {
      case platform::ReadOutcome::Read: result.text = TextFile(std::move(bytes)); return result;
      case platform::ReadOutcome::TooLarge: result.fault = OpenFault::TooLarge; return result;
      case platform::ReadOutcome::NotRegular:
        result.fault =
            read.type == platform::FileType::Directory ? OpenFault::Directory : OpenFault::NotPlain;
        return result;
      case platform::ReadOutcome::NotOpened: break;
    }
  }
  result.fault = OpenFault::Unreadable;
  return result;
}

std::string FileTypeWords(platform::FileType type) {
  switch (type) {
    case platform::FileType::Missing: return "missing";
    case platform::FileType::Regular: return "a plain file";
    case platform::FileType::Directory: return "a directory";
    case platform::FileType::Fifo: return "a FIFO (named pipe)";
    case platform::FileType::Device: return "a device";
    case platform::FileType::Socket: return "a socket";
    case platform::FileType::Other: break;
  }
  return "no plain file";
}
