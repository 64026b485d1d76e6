#include "comm/comm_error.h"

#include "comm/comm_object.h"
#include "platform/error_text.h"

namespace {

bool IsFoldable(char c) { return c == '\r' || c == '\n' || c == ' '; }

}  // namespace

std::string FoldErrorMessage(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool inRun = false;
  for (char c : text) {
    if (IsFoldable(c)) {
      inRun = true;
      continue;
    }
    if (inRun) out.push_back(' ');
    inRun = false;
    out.push_back(c);
  }
  return out;
}

std::string CommErrorText(const std::string& prefix, int code) {
  std::string text =
      prefix + std::to_string(code) + " / " + FoldErrorMessage(platform::ErrorMessage(code));
  if (text.size() > kCommTextCapacity) text.resize(kCommTextCapacity);
  return text;
}
