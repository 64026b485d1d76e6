// KeyWaiting and ReadKeyCode over the key queue: injected keys, bytes from
// the terminal through the decoder, the lone ESC that becomes a key later.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "screen/console/model.h"
#include "screen/keys/console_keys.h"
#include "screen/keys/keyboard.h"

using namespace std::string_literals;

namespace {

class ConsoleKeysTest : public ::testing::Test {
 protected:
  void SetUp() override { ConsoleResetModel(); }
  void TearDown() override { ConsoleResetModel(); }
};

std::string ReadAll() {
  std::string keys;
  while (KeyWaiting()) keys.push_back(static_cast<char>(ReadKeyCode()));
  return keys;
}

TEST_F(ConsoleKeysTest, NoKeyWithoutTyping) {
  EXPECT_FALSE(KeyWaiting());
  EXPECT_FALSE(KeyboardCanDeliver());
}

TEST_F(ConsoleKeysTest, InjectedKeysComeInOrder) {
  ConsoleInjectKeys("ab\r");
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyCode(), 'a');
  EXPECT_EQ(ReadKeyCode(), 'b');
  EXPECT_EQ(ReadKeyCode(), '\r');
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(ConsoleKeysTest, ExtendedKeyIsAZeroThenItsScanCode) {
  ConsoleInjectKeys("\0#"s + "x");
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyCode(), 0);
  EXPECT_TRUE(KeyWaiting());  // the scan code after the 0 counts as waiting
  EXPECT_EQ(ReadKeyCode(), 35);
  EXPECT_EQ(ReadKeyCode(), 'x');
}

TEST_F(ConsoleKeysTest, PrefixTwoTwentyFourReadsAsZero) {
  ConsoleInjectKeys("\xE0H");
  EXPECT_EQ(ReadKeyCode(), 0);
  EXPECT_EQ(ReadKeyCode(), 'H');
}

TEST_F(ConsoleKeysTest, TerminalBytesBecomePcKeys) {
  KeyboardReceive("\x1b[A"
                  "q\x1b"
                  "c\x7f",
                  platform::MonotonicMs());
  EXPECT_EQ(ReadAll(), "\0H"s + "q" + "\0."s + "\b");
}

TEST_F(ConsoleKeysTest, LoneEscBecomesAKeyOnceItsTimeHasPassed) {
  std::int64_t now = platform::MonotonicMs();
  KeyboardReceive("\x1b", now);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_TRUE(KeyboardCanDeliver());
  // The same ESC, arrived long enough ago.
  ConsoleResetModel();
  KeyboardReceive("\x1b", now - 1000);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyCode(), 27);
}

TEST_F(ConsoleKeysTest, ReadKeyCodeWaitsForTheLoneEsc) {
  std::int64_t start = platform::MonotonicMs();
  KeyboardReceive("\x1b", start);
  EXPECT_EQ(ReadKeyCode(), 27);
  std::int64_t took = platform::MonotonicMs() - start;
  EXPECT_GE(took, 49);
  EXPECT_LT(took, 500);  // woken by the ESC's deadline, not a long wait
}

TEST_F(ConsoleKeysTest, QueueIsBounded) {
  KeyboardReceive(std::string(100000, 'k'), platform::MonotonicMs());
  std::string keys = ReadAll();
  EXPECT_GT(keys.size(), 15u);
  EXPECT_LE(keys.size(), 1000u);
  EXPECT_EQ(keys, std::string(keys.size(), 'k'));
}

TEST_F(ConsoleKeysTest, FullQueueNeverSplitsAnExtendedKey) {
  // Fill the queue one byte short of full, then an extended key arrives.
  std::string keys;
  for (int n = 1; n < 1000 && keys.empty(); ++n) {
    ConsoleResetModel();
    KeyboardReceive(std::string(static_cast<std::size_t>(n), 'k') + "\x1b[B",
                    platform::MonotonicMs());
    std::string got = ReadAll();
    if (got.size() == static_cast<std::size_t>(n)) keys = got;  // the key did not fit
    // Whatever fitted ends either in 'k' or in a whole 0, 80 pair.
    ASSERT_TRUE(got.back() == 'k' || (got.size() >= 2 && got.substr(got.size() - 2) == "\0P"s))
        << n;
  }
  EXPECT_FALSE(keys.empty());
}

TEST_F(ConsoleKeysTest, DropTypeAheadKeepsInjectedKeys) {
  KeyboardReceive("typed ahead", platform::MonotonicMs());
  ConsoleInjectKeys("ok");
  KeyboardDropTypeAhead();
  EXPECT_EQ(ReadAll(), "ok");
}

TEST_F(ConsoleKeysTest, ResetForgetsEverything) {
  ConsoleInjectKeys("abc");
  KeyboardReceive("def\x1b", platform::MonotonicMs());
  ConsoleResetModel();
  EXPECT_FALSE(KeyWaiting());
  EXPECT_FALSE(KeyboardCanDeliver());
}

}  // namespace
