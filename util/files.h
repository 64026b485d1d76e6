#pragma once
// File existence and the guarded open of the configuration and drop files.
#include <cstddef>
#include <string>
#include <string_view>

bool FileIsPresent(const std::string& path);

// A text file read line by line: lines end with LF or CR LF, carriage
// returns are not part of a line, a byte 0x1A ends the file.
class TextFile {
 public:
  TextFile() = default;
  explicit TextFile(std::string bytes);
  // True at the end of the file (or at a 0x1A).
  bool AtEnd() const;
  // The next line cut to `capacity` characters; the rest of the line is
  // skipped.  At the end of the file: "".
  std::string ReadLine(std::size_t capacity = 255);

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

// Largest file the readers look at; drop files and the configuration are a
// few hundred bytes, so anything past this is not theirs to read.
constexpr std::size_t kMaxTextFileBytes = 1 << 20;

// Open `path` read-only and shared, 5000 attempts 1 ms apart; the file's
// contents on success.  When every attempt fails: "Error accessing file!"
// on the local console and the process ends (exitcode::FileUnreadable).
TextFile OpenWithRetry(const std::string& path);
