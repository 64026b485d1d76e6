#pragma once
// The platform's own message text for an error code.
#include <string>

namespace platform {

// The message for `code` as the platform words it; never empty.
std::string ErrorMessage(int code);

}  // namespace platform
