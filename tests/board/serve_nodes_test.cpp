// doorserve's node directories: the lowest node that is free here and
// whose lock nobody holds, the lock let go when the call ends, and the
// temporary root gone with the board.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_lock.h"
#include "tools/doorserve/nodes.h"
#include "tools/doorserve/options.h"

namespace fs = std::filesystem;

namespace {

class ServeNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("serve-nodes-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_;
};

TEST_F(ServeNodes, TheLowestNodeNobodyHolds) {
  NodeDirectories nodes;
  std::string why;
  ASSERT_TRUE(nodes.Open(root_.string(), &why)) << why;
  auto none = [](int) { return false; };
  NodeClaim first = nodes.Claim(none, &why);
  EXPECT_EQ(first.node, 1);
  EXPECT_EQ(first.dir, root_ / "node1");
  EXPECT_TRUE(fs::is_directory(first.dir));
  // Node 2 is this board's already; node 3's lock is another's (a door of
  // a doorserve that was killed, say).
  int error = 0;
  fs::create_directories(root_ / "node3");
  const platform::LockHandle held =
      platform::TryLockFile((root_ / "node3" / "node.lock").string(), &error);
  ASSERT_TRUE(held.Valid()) << error;
  NodeClaim next = nodes.Claim([](int node) { return node == 1 || node == 2; }, &why);
  EXPECT_EQ(next.node, 4);
  // Node 1's lock is taken: another board sharing the root skips it.
  NodeDirectories sharing;
  ASSERT_TRUE(sharing.Open(root_.string(), &why));
  NodeClaim shared = sharing.Claim(none, &why);
  EXPECT_EQ(shared.node, 2);
  // Let go, node 1 is free to every board; the directory stays (--nodes).
  nodes.Release(first);
  EXPECT_EQ(first.node, 0);
  NodeClaim again = sharing.Claim([](int node) { return node == 2; }, &why);
  EXPECT_EQ(again.node, 1);
  EXPECT_TRUE(fs::is_directory(root_ / "node1"));
  nodes.Release(next);
  sharing.Release(shared);
  sharing.Release(again);
  platform::ReleaseLock(held);
}

TEST_F(ServeNodes, EveryNodeTakenIsNone) {
  NodeDirectories nodes;
  std::string why;
  ASSERT_TRUE(nodes.Open(root_.string(), &why));
  NodeClaim claim = nodes.Claim([](int node) { return node <= kMaxNodes; }, &why);
  EXPECT_EQ(claim.node, 0);
  EXPECT_EQ(why, "");
}

// The door reads its parameters from its own folder: a root given
// relative to doorserve's is handed on whole.
TEST_F(ServeNodes, ARelativeRootIsMadeWhole) {
  NodeDirectories nodes;
  std::string why;
  ASSERT_TRUE(nodes.Open("relative-nodes", &why));
  EXPECT_TRUE(nodes.Root().is_absolute());
  EXPECT_EQ(nodes.Root(), fs::current_path() / "relative-nodes");
  EXPECT_FALSE(nodes.Temporary());
}

TEST_F(ServeNodes, AGivenRootIsMadeOrRefused) {
  NodeDirectories nodes;
  std::string why;
  ASSERT_TRUE(nodes.Open((root_ / "a" / "b").string(), &why)) << why;
  EXPECT_TRUE(fs::is_directory(root_ / "a" / "b"));
  std::ofstream(root_ / "file") << "x";
  const std::string under = (root_ / "file" / "nodes").string();
  NodeDirectories refused;
  EXPECT_FALSE(refused.Open(under, &why));
  EXPECT_EQ(why.rfind("--nodes " + under + ": cannot make the directory", 0), 0u) << why;
}

TEST_F(ServeNodes, ATemporaryRootGoesWithTheBoard) {
  fs::path root;
  {
    NodeDirectories nodes;
    std::string why;
    ASSERT_TRUE(nodes.Open("", &why)) << why;
    EXPECT_TRUE(nodes.Temporary());
    root = nodes.Root();
    NodeClaim claim = nodes.Claim([](int) { return false; }, &why);
    ASSERT_EQ(claim.node, 1) << why;
    // A temporary node directory goes when its call has ended.
    nodes.Release(claim);
    EXPECT_FALSE(fs::exists(root / "node1"));
    EXPECT_TRUE(fs::is_directory(root));
  }
  EXPECT_FALSE(fs::exists(root));
}

}  // namespace
