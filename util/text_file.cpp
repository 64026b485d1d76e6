// A text file read line by line, as the configuration and drop-file readers
// need it.
#include <algorithm>
#include <string>
#include <utility>

#include "util/files.h"

namespace {

// DOS end-of-file marker: nothing after it belongs to the file.
constexpr char kEndOfFile = '\x1a';

}  // namespace

TextFile::TextFile(std::string bytes) : bytes_(std::move(bytes)) {
  const std::size_t eof = bytes_.find(kEndOfFile);
  if (eof != std::string::npos) bytes_.resize(eof);
}

bool TextFile::AtEnd() const { return pos_ >= bytes_.size(); }

std::string TextFile::ReadLine(std::size_t capacity) {
  if (AtEnd()) return "";
  std::size_t end = bytes_.find('\n', pos_);
  const std::size_t next = end == std::string::npos ? bytes_.size() : end + 1;
  if (end == std::string::npos) end = bytes_.size();
  // Carriage returns are never part of the text, wherever they stand; a
  // line longer than the field keeps its first characters.
  std::string line;
  line.reserve(std::min(capacity, end - pos_));
  for (std::size_t i = pos_; i < end && line.size() < capacity; ++i)
    if (bytes_[i] != '\r') line += bytes_[i];
  pos_ = next;
  return line;
}
