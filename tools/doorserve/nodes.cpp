#include "tools/doorserve/nodes.h"

#include <random>
#include <system_error>

#include "platform/error_text.h"
#include "platform/file_lock.h"
#include "platform/remove_after_exit.h"
#include "tools/doorserve/options.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNodeLock = "node.lock";
constexpr const char* kRootLock = "board.lock";

}  // namespace

NodeDirectories::~NodeDirectories() {
  if (!temporary_) return;
  // The lock first: a locked file cannot be removed on Windows.
  platform::ReleaseLock(rootLock_);
  std::error_code ec;
  fs::remove_all(root_, ec);
}

bool NodeDirectories::Open(const std::string& root, std::string* why) {
  if (!root.empty()) {
    // Whole, because the door reads its parameters from its own folder.
    std::error_code ec;
    root_ = fs::absolute(root, ec);
    if (ec) root_ = root;
    fs::create_directories(root_, ec);
    std::error_code ignored;
    if (fs::is_directory(root_, ignored)) return true;
    *why = "--nodes " + root + ": cannot make the directory" + (ec ? ": " + ec.message() : "");
    return false;
  }
  std::random_device random;
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path dir = base / ("doorserve-" + std::to_string(random()));
    if (!fs::create_directory(dir, ec)) continue;
    int error = 0;
    rootLock_ = platform::TryLockFile((dir / kRootLock).string(), &error);
    if (!rootLock_.Valid()) {
      fs::remove_all(dir, ec);
      *why = "cannot lock " + (dir / kRootLock).string() + ": " + platform::ErrorMessage(error);
      return false;
    }
    root_ = dir;
    temporary_ = true;
    platform::RemoveDirectoryAfterExit(root_.string(), (root_ / kRootLock).string());
    return true;
  }
  *why = "cannot make a node directory in " + base.string() +
         (ec ? ": " + ec.message() : std::string());
  return false;
}

NodeClaim NodeDirectories::Claim(const std::function<bool(int)>& takenHere, std::string* why) {
  why->clear();
  for (int node = 1; node <= kMaxNodes; ++node) {
    if (takenHere(node)) continue;
    NodeClaim claim;
    claim.dir = root_ / ("node" + std::to_string(node));
    std::error_code ec;
    fs::create_directories(claim.dir, ec);
    if (ec) {
      *why = "cannot make " + claim.dir.string() + ": " + ec.message();
      return {};
    }
    int error = 0;
    claim.lock = platform::TryLockFile((claim.dir / kNodeLock).string(), &error);
    if (claim.lock.Valid()) {
      claim.node = node;
      return claim;
    }
    if (error != 0) {
      *why =
          "cannot lock " + (claim.dir / kNodeLock).string() + ": " + platform::ErrorMessage(error);
      return {};
    }
  }
  return {};
}

std::vector<platform::LockHandle> NodeDirectories::DoorLocks(const NodeClaim& claim) const {
  std::vector<platform::LockHandle> locks{claim.lock};
  if (rootLock_.Valid()) locks.push_back(rootLock_);
  return locks;
}

void NodeDirectories::Release(NodeClaim& claim) {
  if (claim.node == 0) return;
  platform::ReleaseLock(claim.lock);  // first, as above
  if (temporary_) {
    std::error_code ec;
    fs::remove_all(claim.dir, ec);
  }
  claim = NodeClaim();
}
