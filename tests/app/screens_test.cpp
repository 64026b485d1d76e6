// Every byte each test screen sends, written out once here as data.
#include "app/test_screens.h"

#include <gtest/gtest.h>

#include <string>

#include "app/menu.h"
#include "door/records.h"
#include "screen/console/write.h"
#include "screen/keys/console_keys.h"
#include "support/console_picture.h"
#include "support/door_fixture.h"
#include "support/expected_bytes.h"

namespace {

using expected::kClear;
using expected::kPause;

class ScreensTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    line.PushReceived("x");  // the key that ends the pause
  }
};

// After its pause key each screen undoes, before its clear, what it switched
// on a VT terminal that a clear leaves: the ANSI screen nothing.
TEST_F(ScreensTest, AnsiScreenBytes) {
  AnsiTest();
  EXPECT_EQ(line.Sent(), expected::kAnsiScreen + kClear);
}

TEST_F(ScreensTest, Vt240ScreenBytes) {
  Vt240Test();
  const std::string expected = "\x1b[1;33mNow Performing VT240 Sequences\r\n"
                               "\x1b#6 Double Wide Characters"
                               "\x1b#5 Single Wide Characters"
                               "\x1b[?3h 132 Column Mode\r\n"
                               "\x1b(0 G0 DEC Special Character Mode\r\n"
                               "\x1b)< G1 DEC Supplimental Character Set\r\n"
                               "\x1b*B G3 ASCII Character Set\r\n"
                               "\x1b#3Double Height Top    P$KeE\r\n"
                               "\x1b#4Double Height Bottom L5liM\r\n"
                               "\x1b"
                               "FV<dd>CC22\x1b"
                               "G\r\n"
                               "-=:[PAUSE]:=-"
                               // G0 and G1 ASCII, 80 columns, attributes off
                               "\x1b(B\x1b)B\x1b[?3l\x1b[0m" +
                               kClear;
  EXPECT_EQ(line.Sent(), expected);
  EXPECT_EQ(TextAttribute, 0x07);  // the door's colour follows the reset
}

TEST_F(ScreensTest, Tvi912ScreenBytesPassPipeInterpretationUnchanged) {
  Tvi912Test();
  const std::string expected = "\x1b)Half \x1b(Intensity\r\n"
                               "\x1blUnderLine \x1bmoff\r\n"
                               "-=:[PAUSE]:=-"
                               "\x1b(B\x1b)B" +  // G0 and G1 ASCII
                               kClear;
  EXPECT_EQ(line.Sent(), expected);
}

TEST_F(ScreensTest, AnsiMusicScreenBytes) {
  AnsiMusicTest();
  const std::string t1 = "\x1b[M T60O3C32O2A32F16F16F32G32A32A+32O3C16C16C16O2A16 \x0e";
  const std::string t2 = "\x1b[M T60O3D16D16D16.C32D16.C32D32E32 \x0e";
  const std::string t3 = "\x1b[M T60O3F32G32A8.F32C32F8.C32O2A32O3C8.O2G32A32F8. \x0e";
  const std::string t7 = "\x1b[M T60O3C32C32F16A16G16F16D16F8D16G8.D16G8. \x0e";
  const std::string t8 = "\x1b[M T60O3C16F16A16G16F16D16E16F16. \x0e";
  const std::string t9 = "\x1b[M T60O3D32C16O2A16O3F16.O2A32A16G8 \x0e";
  const std::string t10 = "\x1b[M T60O2A16F8.A16G8.O3D16C16O2A16O3F16.A32G16F8 \x0e";
  const std::string expected = "\x1b[1;33mDixie\x1b[32mLand \x1b[37mMusic\r\n"
                               "\x1b[0m\x1b[23;1H\x1b[8m" +
                               t1 + "\x1b[0m" + t2 + t3 + t1 + t2 + t3 + t7 + t8 + t9 + t10 + t10 +
                               kPause + "\x0f" + kClear;  // SI: back to G0
  EXPECT_EQ(line.Sent(), expected);
}

TEST_F(ScreensTest, LocalModeWritesTheConsoleOnly) {
  DoorSession.LocalMode = true;
  ConsoleInjectKeys("xx");
  Tvi912Test();
  Vt240Test();
  EXPECT_EQ(line.Sent(), "");
  EXPECT_EQ(TextAttribute, 0x07);  // the reset still reaches the sysop's mirror
}

TEST_F(ScreensTest, PauseEndsOnACursorKeyAndIgnoresASysopKey) {
  line.ClearSent();
  while (line.CharAvailable()) line.GetChar();
  line.PushReceived("\x1b[A");
  ConsoleInjectKeys(std::string("\0,", 2));  // alt-Z: acted on, the pause goes on
  TestPause();
  EXPECT_EQ(line.Sent(), kPause + kClear);
  EXPECT_TRUE(DoorSession.StatusHelpShown);
}

class MenuTest : public DoorTest {};

using expected::kMenu;
using expected::kMenuAgain;

TEST_F(MenuTest, NineQuitsAndNothingMoreIsWritten) {
  line.PushReceived("9");
  MainMenu();
  EXPECT_EQ(line.Sent(), kMenu);
}

TEST_F(MenuTest, OtherKeysRedrawTheMenu) {
  line.PushReceived("5\r\x1b[Aa9");
  MainMenu();
  EXPECT_EQ(line.Sent(), kMenu + kMenuAgain + kMenuAgain + kMenuAgain + kMenuAgain);
}

TEST_F(MenuTest, MenuColoursOnTheLocalConsole) {
  line.PushReceived("9");
  MainMenu();
  EXPECT_EQ(RowText(4), "[4] ANSI Music");
  EXPECT_EQ(CellAttr(2, 4) & 0x0F, 12);  // the 4 in light red
  EXPECT_EQ(CellAttr(2, 1) & 0x0F, 10);  // the others in light green
  EXPECT_EQ(CellAttr(5, 1) & 0x0F, 11);
}

TEST_F(MenuTest, CallerWhoDropsAtTheMenuEndsTheDoorWith10) {
  line.SetCarrier(false);
  EXPECT_EXIT(MainMenu(), ::testing::ExitedWithCode(10), "");
}

TEST_F(MenuTest, CallerWhoSitsAtTheMenuIsTimedOut) {
  SetClock(12, 5, 0);  // five minutes since the last key
  DumpSentAtExit(&line);
  EXPECT_EXIT(MainMenu(), ::testing::ExitedWithCode(0), "nactivity .*imeout");
}

}  // namespace
