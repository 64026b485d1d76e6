// Splitting paths and finding files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "util/paths.h"

namespace {

TEST(SplitPathTest, DirectoryNameAndExtension) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  };
  const Case cases[] = {
      {"/home/bbs/door/ansi", "/home/bbs/door/", "ansi", ""},
      {"/home/bbs/node1/DOOR32.SYS", "/home/bbs/node1/", "DOOR32", ".SYS"},
      {"C:\\BBS\\DOORS\\ANSI.EXE", "C:\\BBS\\DOORS\\", "ANSI", ".EXE"},
      {"C:ANSI.CFG", "C:", "ANSI", ".CFG"},
      {"ansi.cfg", "", "ansi", ".cfg"},
      {"/a.b/c", "/a.b/", "c", ""},
      {"archive.tar.gz", "", "archive.tar", ".gz"},
      {"/dir/", "/dir/", "", ""},
      {".profile", "", "", ".profile"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.dir, c.dir) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(parts.ext, c.ext) << c.path;
  }
}

TEST(WithDirectorySeparatorTest, EndsInASeparatorReadyForAName) {
  const std::string sep(1, platform::PathSeparator());
  struct Case {
    std::string dir, with;
  };
  const Case cases[] = {
      {"/bbs/node1", "/bbs/node1" + sep},
      {"/bbs/node1/", "/bbs/node1/"},
      {"C:\\BBS\\NODE1\\", "C:\\BBS\\NODE1\\"},
      {"\\\\?\\C:\\BBS\\NODE1", "\\\\?\\C:\\BBS\\NODE1" + sep},
      {"", sep},
  };
  for (const Case& c : cases) EXPECT_EQ(WithDirectorySeparator(c.dir), c.with) << c.dir;
}

class SearchFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto unique = std::chrono::steady_clock::now().time_since_epoch().count();
    root_ = (std::filesystem::temp_directory_path() / ("searchfile-" + std::to_string(unique)))
                .string();
    ASSERT_TRUE(std::filesystem::create_directory(root_));
    std::filesystem::create_directories(root_ + "/one");
    std::filesystem::create_directories(root_ + "/two");
    std::ofstream(root_ + "/two/door32.sys") << "x";
    std::ofstream(root_ + "/top.cfg") << "x";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::string root_;
};

TEST_F(SearchFileTest, FindsTheNameItselfOrInTheListedDirectories) {
  EXPECT_EQ(SearchFile(root_ + "/top.cfg", ""), root_ + "/top.cfg");
  EXPECT_EQ(SearchFile(root_ + "/TOP.CFG", ""), root_ + "/top.cfg");  // letter case forgiven
  EXPECT_EQ(SearchFile(root_ + "/two", ""), root_ + "/two");          // a directory counts
  EXPECT_EQ(SearchFile("DOOR32.SYS", root_ + "/one;" + root_ + "/two/"), root_ + "/two/door32.sys");
  // A listed directory without its separator gets the system's own.
  EXPECT_EQ(SearchFile("door32.sys", ";;" + root_ + "/two"),
            root_ + "/two" + platform::PathSeparator() + "door32.sys");
  EXPECT_EQ(SearchFile("missing.sys", root_ + "/one;" + root_ + "/two"), "");
  EXPECT_EQ(SearchFile(root_ + "/none", ""), "");
  EXPECT_EQ(SearchFile("", root_), "");
}

}  // namespace
