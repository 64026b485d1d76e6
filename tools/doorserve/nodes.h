#pragma once
// doorserve's node directories: node<N> under one root, each holding the
// door32.sys for the caller on node N and a lock file, node.lock.  A node
// number is given to a caller only with its lock taken, and the door holds
// the lock with doorserve while it runs (on POSIX it inherits it), so a
// node whose door still runs is never given to another caller: not by this
// doorserve, not by another that shares the root (--nodes), and not by one
// started after a doorserve that was killed while its doors ran on.
//
// Without --nodes the root is a temporary directory of this doorserve's
// own, removed when it ends; when it is killed instead, a helper process
// removes it once the last of its doors has ended (on POSIX; see
// platform/remove_after_exit.h).
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/handle.h"

struct NodeClaim {
  int node = 0;  // 0: none
  std::filesystem::path dir;
  platform::LockHandle lock;
};

class NodeDirectories {
 public:
  NodeDirectories() = default;
  ~NodeDirectories();
  NodeDirectories(const NodeDirectories&) = delete;
  NodeDirectories& operator=(const NodeDirectories&) = delete;

  // The root `root` (made when missing), or a temporary one when it is
  // empty.  False with *why when it cannot be made.
  bool Open(const std::string& root, std::string* why);
  const std::filesystem::path& Root() const { return root_; }
  bool Temporary() const { return temporary_; }

  // The lowest node from 1 to kMaxNodes that `takenHere` does not name and
  // no door holds, its directory made and its lock taken.  Node 0 when
  // every one is taken (*why empty) or a directory or lock cannot be made
  // (*why says which and why).
  NodeClaim Claim(const std::function<bool(int)>& takenHere, std::string* why);

  // The locks a door started on `claim` holds: its node's and, with a
  // temporary root, the root's (the helper waits for that one).
  std::vector<platform::LockHandle> DoorLocks(const NodeClaim& claim) const;

  // The node's door has ended (or none was started): its lock let go, and a
  // temporary node directory removed.
  void Release(NodeClaim& claim);

 private:
  std::filesystem::path root_;
  bool temporary_ = false;
  platform::LockHandle rootLock_;
};
