// What a path names, and appending whole texts to a file, on each platform.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

class PlatformFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir_ = fs::path(::testing::TempDir()) / ("platform_files_" + std::to_string(random()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(PlatformFiles, TellsWhatAPathNames) {
  std::ofstream(Path("door32.sys")) << "2\n";
  fs::create_directories(dir_ / "sub");
  EXPECT_EQ(platform::TypeOfFile(Path("door32.sys")), platform::FileType::Regular);
  EXPECT_EQ(platform::TypeOfFile(Path("sub")), platform::FileType::Directory);
  EXPECT_EQ(platform::TypeOfFile(Path("missing")), platform::FileType::Missing);
  std::string out = "old";
  const platform::FileRead dir = platform::ReadFileShared(Path("sub"), out, 100);
  EXPECT_EQ(dir.outcome, platform::ReadOutcome::NotRegular);
  EXPECT_EQ(dir.type, platform::FileType::Directory);
  EXPECT_EQ(out, "");
#ifdef _WIN32
  // The names Windows keeps for devices are devices in every directory,
  // with or without an extension; none is opened to tell.
  for (const std::string name : {"NUL", "con", "COM1.SYS", "lpt2"}) {
    EXPECT_EQ(platform::TypeOfFile(Path(name)), platform::FileType::Device) << name;
    EXPECT_EQ(platform::ReadFileShared(Path(name), out, 100).outcome,
              platform::ReadOutcome::NotRegular)
        << name;
  }
  EXPECT_EQ(platform::TypeOfFile(Path("COM10.SYS")), platform::FileType::Missing);
#else
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(platform::TypeOfFile(Path("fifo")), platform::FileType::Fifo);
  EXPECT_EQ(platform::ReadFileShared(Path("fifo"), out, 100).outcome,
            platform::ReadOutcome::NotRegular);
  EXPECT_EQ(platform::TypeOfFile("/dev/null"), platform::FileType::Device);
#endif
}

TEST_F(PlatformFiles, AppendsWholeTextsAtTheEnd) {
  int error = 0;
  ASSERT_TRUE(platform::AppendToFile(Path("calls.log"), "first line\n", &error)) << error;
  ASSERT_TRUE(platform::AppendToFile(Path("calls.log"), "second line\n", &error)) << error;
  std::ifstream in(Path("calls.log"), std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "first line\nsecond line\n");
  EXPECT_FALSE(platform::AppendToFile(Path("no/such/dir/calls.log"), "x\n", &error));
  EXPECT_NE(error, 0);
}

}  // namespace
