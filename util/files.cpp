// File existence and the guarded open of the configuration and drop files.
#include "util/files.h"

#include <string>
#include <utility>

#include "door/records.h"
#include "platform/files.h"
#include "platform/process.h"
#include "screen/console_services.h"
#include "screen/console_write.h"
#include "screen/presenter.h"

namespace {

// Another process (the board writing the drop file) may hold the file for a
// moment; 5000 attempts 1 ms apart wait five seconds or more for it.
constexpr int kOpenAttempts = 5000;
constexpr int kOpenPauseMs = 1;

}  // namespace

// The path itself, letter case forgiven per component; no directory list
// is searched.  A directory counts too.
bool FileIsPresent(const std::string& path) { return !platform::ResolvePath(path).empty(); }

TextFile OpenWithRetry(const std::string& path) {
  std::string bytes;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const bool opened = platform::ReadFileShared(path, bytes, kMaxTextFileBytes);
    // The pause follows every attempt, a successful one too.
    SleepMs(kOpenPauseMs);
    if (opened) return TextFile(std::move(bytes));
  }
  const std::string message = "Error accessing file!\r\n";
  ConsoleWrite(message);
  ConsoleLogText(message);
  // A file that cannot be read is a failure; ending with 0 would tell the
  // board the door ran normally.
  platform::HaltProcess(exitcode::FileUnreadable);
}
