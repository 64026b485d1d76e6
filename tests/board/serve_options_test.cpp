// doorserve's command line: what it takes, and for each refusal the words
// that say which option and what is wrong with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/doorserve/options.h"

namespace fs = std::filesystem;

namespace {

// The options parsed from `args` (after the program name); *why on refusal.
bool Parse(std::vector<std::string> args, ServeOptions& options, std::string* why) {
  args.insert(args.begin(), "doorserve");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  return ParseServeOptions(static_cast<int>(argv.size()), argv.data(), options, why);
}

TEST(ServeOptions, RefusalsSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    const char* why;
  };
  const Case cases[] = {
      {{"--port", "99999"}, "--port 99999: port must be 1 to 65535, or 0 for any free port"},
      {{"--port", "-1"}, "--port -1: port must be 1 to 65535, or 0 for any free port"},
      {{"--port", "23x"}, "--port 23x: port must be 1 to 65535, or 0 for any free port"},
      {{"--port", ""}, "--port : port must be 1 to 65535, or 0 for any free port"},
      {{"--port"}, "--port needs a value"},
      {{"--minutes", "40000"}, "--minutes 40000: minutes must be 0 to 32767"},
      {{"--minutes", "99999999999999"}, "--minutes 99999999999999: minutes must be 0 to 32767"},
      {{"--max-callers", "0"},
       "--max-callers 0: max-callers must be 1 to 255 (the door's node numbers)"},
      {{"--max-callers", "256"},
       "--max-callers 256: max-callers must be 1 to 255 (the door's node numbers)"},
      {{"--bind", "localhost"},
       "--bind localhost: the address must be an IPv4 address such as 127.0.0.1"},
      {{"--bind", "1.2.3"}, "--bind 1.2.3: the address must be an IPv4 address such as 127.0.0.1"},
      {{"--bind", "1.2.3.256"},
       "--bind 1.2.3.256: the address must be an IPv4 address such as 127.0.0.1"},
      {{"--bind", "1.2.3.4."},
       "--bind 1.2.3.4.: the address must be an IPv4 address such as 127.0.0.1"},
      {{"--bind"}, "--bind needs a value"},
      {{"--door", ""}, "--door needs a value"},
      {{"--nodes"}, "--nodes needs a value"},
      {{"--door-log"}, "--door-log needs a value"},
      {{"--door-args"}, "--door-args needs a value"},
      {{"--no-such-option"}, "unknown option --no-such-option"},
      {{"--port", "2420", "2421"}, "unknown option 2421"},
      {{"--once=1"}, "unknown option --once=1"},
  };
  for (const Case& c : cases) {
    ServeOptions options;
    std::string why;
    EXPECT_FALSE(Parse(c.args, options, &why)) << c.why;
    EXPECT_EQ(why, c.why);
  }
}

TEST(ServeOptions, TakesEveryOption) {
  ServeOptions o;
  std::string why;
  ASSERT_TRUE(Parse(
      {"--port", "0", "--bind", "0.0.0.0", "--raw", "--nodes", "n", "--door", "d", "--door-args",
       "  /A\t/I7  x ", "--minutes", "0", "--max-callers", "255", "--door-log", "l", "--once"},
      o, &why))
      << why;
  EXPECT_EQ(o.port, 0);
  EXPECT_EQ(o.bind, "0.0.0.0");
  EXPECT_TRUE(o.raw);
  EXPECT_EQ(o.nodes, "n");
  EXPECT_EQ(o.door, "d");
  EXPECT_EQ(o.doorArgs, (std::vector<std::string>{"/A", "/I7", "x"}));
  EXPECT_EQ(o.minutes, 0);
  EXPECT_EQ(o.maxCallers, 255);
  EXPECT_EQ(o.doorLog, "l");
  EXPECT_TRUE(o.once);

  ServeOptions defaults;
  ASSERT_TRUE(Parse({}, defaults, &why));
  EXPECT_EQ(defaults.port, 2323);
  EXPECT_EQ(defaults.maxCallers, 250);
  EXPECT_TRUE(defaults.doorArgs.empty());
  // Quotes are no shell's: they stay part of the words.
  ASSERT_TRUE(Parse({"--door-args", "\"a b\""}, o, &why));
  EXPECT_EQ(o.doorArgs, (std::vector<std::string>{"\"a", "b\""}));
  ASSERT_TRUE(Parse({"--door-args", " "}, o, &why));
  EXPECT_TRUE(o.doorArgs.empty());
}

class ServeSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("serve-setup-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    self_ = (dir_ / ("doorserve" + std::string(DOOR_EXE_SUFFIX))).string();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

  fs::path dir_;
  std::string self_;
};

TEST_F(ServeSetup, TheDoorBesideDoorserveByDefault) {
  const fs::path door = dir_ / ("ansi" + std::string(DOOR_EXE_SUFFIX));
  ServeOptions o;
  std::string why;
  EXPECT_FALSE(CheckServeSetup(o, self_, &why));
  EXPECT_EQ(why, "--door " + door.string() + ": no such file (build the door first?)");
  Touch(door);
  o = ServeOptions();
  EXPECT_TRUE(CheckServeSetup(o, self_, &why)) << why;
  EXPECT_EQ(o.door, door.string());
}

TEST_F(ServeSetup, RefusesWhatCannotServe) {
  const fs::path door = dir_ / "door";
  Touch(door);
  Touch(dir_ / "file");
  struct Case {
    std::string door;
    std::string doorLog;
    std::string why;
  };
  const std::string under = (dir_ / "file" / "x").string();
  const Case cases[] = {
      {dir_.string(), "", "--door " + dir_.string() + ": is a directory"},
      {(dir_ / "none").string(), "",
       "--door " + (dir_ / "none").string() + ": no such file (build the door first?)"},
      {door.string(), under, "--door-log " + under + ": cannot open it to append to"},
  };
  for (const Case& c : cases) {
    ServeOptions o;
    o.door = c.door;
    o.doorLog = c.doorLog;
    std::string why;
    EXPECT_FALSE(CheckServeSetup(o, self_, &why)) << c.why;
    EXPECT_EQ(why.substr(0, c.why.size()), c.why);
  }
  // What can be made is made.
  ServeOptions o;
  o.door = door.string();
  o.doorLog = (dir_ / "door.log").string();
  std::string why;
  EXPECT_TRUE(CheckServeSetup(o, self_, &why)) << why;
  EXPECT_TRUE(fs::exists(o.doorLog));
}

}  // namespace
