// Text files line by line, file presence, and the guarded open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"
#include "screen/console/window.h"
#include "screen/presenter/presenter.h"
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
  GuardedFile file = OpenWithRetry(Dir() + "/dorinfo1.def");
  ASSERT_EQ(file.fault, OpenFault::None);
  EXPECT_EQ(file.text.ReadLine(), "BBS");
  EXPECT_EQ(file.text.ReadLine(), "Sysop");
  EXPECT_TRUE(file.text.AtEnd());
  EXPECT_EQ(RowText(1), "");  // the open shows nothing itself
}

TEST_F(FilesOnDisk, OpenSucceedsWhileAnotherWriterHoldsTheFile) {
  const std::string path = Write("ansi.cfg", "1\n");
  std::ofstream writer(path, std::ios::app);
  writer << "2\n" << std::flush;
  GuardedFile file = OpenWithRetry(path);
  ASSERT_EQ(file.fault, OpenFault::None);
  EXPECT_EQ(file.text.ReadLine(), "1");
  EXPECT_EQ(file.text.ReadLine(), "2");
}

// The read cap is a limit, not a cut: a file that fills it exactly is read,
// one byte more and it is refused whole.
TEST_F(FilesOnDisk, FileLargerThanTheCapIsRefusedNotCut) {
  const std::string exact = Write("exact", std::string(kMaxTextFileBytes, 'x'));
  const std::string over = Write("over", std::string(kMaxTextFileBytes + 1, 'x'));
  EXPECT_EQ(OpenWithRetry(exact).fault, OpenFault::None);
  const GuardedFile refused = OpenWithRetry(over);
  EXPECT_EQ(refused.fault, OpenFault::TooLarge);
  EXPECT_TRUE(refused.text.AtEnd());
}

// What is no regular file is refused on the first attempt: the test clock
// moves by one pause only.
TEST_F(FilesOnDisk, DirectoryIsRefusedAtOnceWithoutRetries) {
  fs::create_directories(dir_ / "DOOR.SYS");
  platform::SetTestClock({12, 0, 0, 0});
  const GuardedFile file = OpenWithRetry(Dir() + "/door.sys");
  const platform::ClockReading after = platform::LocalTimeNow();
  platform::ClearTestClock();
  EXPECT_EQ(file.fault, OpenFault::Directory);
  EXPECT_EQ(file.type, platform::FileType::Directory);
  EXPECT_EQ(after.second, 0);
  EXPECT_EQ(FileTypeWords(file.type), "a directory");
}

// A file that stays unopenable is tried 5000 times, 1 ms apart on the
// door's clock (a test clock from noon here; the real pauses are the
// end-to-end tests'), and reported, not shown: the caller words it.
TEST_F(FilesOnDisk, FileThatStaysUnopenableIsTriedFiveSeconds) {
  platform::SetTestClock({12, 0, 0, 0});
  const GuardedFile file = OpenWithRetry(Dir() + "/missing.cfg");
  const platform::ClockReading now = platform::LocalTimeNow();
  platform::ClearTestClock();
  EXPECT_EQ(file.fault, OpenFault::Unreadable);
  EXPECT_EQ(now.minute * 60 + now.second, 5);
  EXPECT_EQ(now.hundredths, 0);
  EXPECT_EQ(RowText(1), "");
}

}  // namespace
