// Text files line by line, file presence, and the guarded open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"
#include "screen/console_window.h"
#include "screen/presenter.h"
#include "support/console_picture.h"
#include "support/emulator.h"
#include "util/files.h"

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> AllLines(TextFile& file, std::size_t capacity) {
  std::vector<std::string> lines;
  while (!file.AtEnd() && lines.size() < 100) lines.push_back(file.ReadLine(capacity));
  return lines;
}

struct TextCase {
  const char* name;
  std::string bytes;
  std::size_t capacity;
  std::vector<std::string> lines;
};

// Names the case in the test's listing.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextFileTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextFileTable, SplitsLines) {
  const TextCase& c = GetParam();
  TextFile file(c.bytes);
  EXPECT_EQ(AllLines(file, c.capacity), c.lines);
  EXPECT_TRUE(file.AtEnd());
  EXPECT_EQ(file.ReadLine(c.capacity), "");
}

const std::string kLongLine(5000, 'L');

const TextCase kTextCases[] = {
    {"LineFeeds", "one\ntwo\n", 255, {"one", "two"}},
    {"CrLf", "one\r\ntwo\r\n", 255, {"one", "two"}},
    {"MissingLastLineEnd", "one\ntwo", 255, {"one", "two"}},
    {"EmptyLines", "\n\r\n\n", 255, {"", "", ""}},
    {"CrInsideALine", "o\rne\r\r\n", 255, {"one"}},
    {"EndOfFileMarkerInTheMiddle", "one\ntw\x1ao\nthree\n", 255, {"one", "tw"}},
    {"EndOfFileMarkerFirst", "\x1aone\n", 255, {}},
    {"Empty", "", 255, {}},
    {"NulIsACharacter", "a\0b\n\0\n"s, 255, {"a\0b"s, "\0"s}},
    {"BinaryBytes", "\xff\x80\x01x\n", 255, {"\xff\x80\x01x"}},
    {"LongLineCutRestSkipped", kLongLine + "\nnext\n", 255, {std::string(255, 'L'), "next"}},
    {"LongLineCutToField", kLongLine + "\r\nnext", 14, {std::string(14, 'L'), "next"}},
    {"CrNotCountedAgainstCapacity", "\r\r\rabc\n", 3, {"abc"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextFileTable, ::testing::ValuesIn(kTextCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(TextFile, EachLineHasItsOwnCapacity) {
  TextFile file("abcdef\nabcdef\nabcdef\n");
  EXPECT_EQ(file.ReadLine(2), "ab");
  EXPECT_EQ(file.ReadLine(255), "abcdef");
  EXPECT_EQ(file.ReadLine(0), "");
  EXPECT_TRUE(file.AtEnd());
}

// A scratch directory of this test's own, in the build directory and named
// after the test: a death test's child that runs the test again (the
// threadsafe style) makes the same one, which the parent then removes.
class FilesOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScreenForTest();
    dir_ = fs::path(DOOR_BINARY_DIR) / "h4-tmp" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string Dir() const { return dir_.string(); }

  fs::path dir_;
};

TEST_F(FilesOnDisk, PresentIgnoresLetterCase) {
  Write("door32.sys", "x");
  EXPECT_TRUE(FileIsPresent(Dir() + "/door32.sys"));
  EXPECT_TRUE(FileIsPresent(Dir() + "/DOOR32.SYS"));
  EXPECT_FALSE(FileIsPresent(Dir() + "/DOOR.SYS"));
  EXPECT_FALSE(FileIsPresent(""));
}

TEST_F(FilesOnDisk, DirectoryCountsAsPresent) {
  fs::create_directories(dir_ / "Sub");
  EXPECT_TRUE(FileIsPresent(Dir() + "/sub"));
}

TEST_F(FilesOnDisk, OpenReadsTheWholeFile) {
  Write("DORINFO1.DEF", "BBS\r\nSysop\r\n\x1a garbage");
  TextFile file = OpenWithRetry(Dir() + "/dorinfo1.def");
  EXPECT_EQ(file.ReadLine(), "BBS");
  EXPECT_EQ(file.ReadLine(), "Sysop");
  EXPECT_TRUE(file.AtEnd());
  EXPECT_EQ(RowText(1), "");  // no message on success
}

TEST_F(FilesOnDisk, OpenSucceedsWhileAnotherWriterHoldsTheFile) {
  const std::string path = Write("ansi.cfg", "1\n");
  std::ofstream writer(path, std::ios::app);
  writer << "2\n" << std::flush;
  TextFile file = OpenWithRetry(path);
  EXPECT_EQ(file.ReadLine(), "1");
  EXPECT_EQ(file.ReadLine(), "2");
}

// Checked in the dying process itself, from its exit procedures: the
// message must be on the local console when the process ends, and the
// 5000 attempts must have paused 1 ms each on the door's clock (a test
// clock from noon here; the real pauses are the end-to-end tests').
void ExpectMessageOnConsole() {
  const platform::ClockReading now = platform::LocalTimeNow();
  const bool fiveSeconds =
      now.hour == 12 && now.minute == 0 && now.second == 5 && now.hundredths == 0;
  if (RowText(1) != "Error accessing file!" || CursorRow() != 2 || CursorColumn() != 1 ||
      !fiveSeconds) {
    platform::SetExitCode(99);
  }
}

TEST_F(FilesOnDisk, OpenOfMissingFileEndsWithFailure) {
  // The threadsafe style starts this test program again, which the kernel
  // cannot do under an emulator; there a fork alone serves, since ctest
  // gives each test a process of its own with no other thread running.
  GTEST_FLAG_SET(death_test_style, RunsEmulated() ? "fast" : "threadsafe");
  const std::string missing = Dir() + "/missing.cfg";
  EXPECT_EXIT(
      {
        ConsoleInit(true);
        platform::SetTestClock({12, 0, 0, 0});
        platform::RegisterExitProc(ExpectMessageOnConsole);
        OpenWithRetry(missing);
      },
      ::testing::ExitedWithCode(3), "Error accessing file!");
}

}  // namespace
