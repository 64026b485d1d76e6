// Error messages from the C library's strerror_r.
#include "platform/error_text.h"

#include <string.h>

namespace platform {
namespace {

// strerror_r comes in two shapes; both are handled so either C library fits.
[[maybe_unused]] const char* PickText(int result, const char* buffer) {
  return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* PickText(const char* result, const char*) { return result; }

}  // namespace

std::string ErrorMessage(int code) {
  char buffer[256] = {0};
  const char* text = PickText(strerror_r(code, buffer, sizeof buffer), buffer);
  if (text == nullptr || *text == '\0') return "Unknown error " + std::to_string(code);
  return text;
}

}  // namespace platform
