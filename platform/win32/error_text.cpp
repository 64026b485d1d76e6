// Error messages from FormatMessage: the system's own wording for a Win32
// or Winsock error code, in UTF-8.
#include <windows.h>

#include "platform/error_text.h"

namespace platform {

std::string ErrorMessage(int code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (length > 0 && text != nullptr) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                          nullptr, nullptr);
    if (bytes > 0) {
      message.resize(static_cast<std::size_t>(bytes));
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), message.data(), bytes,
                          nullptr, nullptr);
    }
  }
  if (text != nullptr) LocalFree(text);
  // The system's texts end in a line break; the caller folds the rest.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  if (message.empty()) return "Unknown error " + std::to_string(code);
  return message;
}

}  // namespace platform
