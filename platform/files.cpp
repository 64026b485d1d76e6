// The end of a whole-file read, the same on every platform.
#include "platform/file_read.h"

namespace platform {

FileRead EndOfRead(bool failed, std::string& out, std::size_t maxBytes) {
  FileRead result;
  result.type = FileType::Regular;
  if (failed) {
    out.clear();  // NotOpened: tried again
  } else if (out.size() > maxBytes) {
    out.clear();
    result.outcome = ReadOutcome::TooLarge;
  } else {
    result.outcome = ReadOutcome::Read;
  }
  return result;
}

}  // namespace platform
