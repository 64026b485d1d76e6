// No helper on Windows: the directory is removed by the process itself.
#include "platform/remove_after_exit.h"

namespace platform {

bool RemoveDirectoryAfterExit(const std::string&, const std::string&) { return false; }

}  // namespace platform
