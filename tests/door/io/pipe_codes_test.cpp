// Pipe codes and the colour routines: the exact bytes the caller receives
// and the local attribute afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "door/io/pipe.h"
#include "door/records.h"
#include "screen/console/write.h"
#include "support/console_picture.h"
#include "support/recording_comm.h"

namespace {

const std::string kCsi = "\x1b[";

class PipeColours : public ::testing::Test {
 protected:
  void SetUp() override { ResetScreenForTest(); }
  RecordingComm line;
};

struct ColourCase {
  const char* name;
  std::uint8_t startAttribute;
  std::function<void()> change;
  std::string sent;
  std::uint8_t attribute;
};

// Names the case in the test's listing.
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class ColourRoutines : public ::testing::TestWithParam<ColourCase> {
 protected:
  void SetUp() override { ResetScreenForTest(); }
  RecordingComm line;
};

TEST_P(ColourRoutines, SendsOnlyTheChange) {
  const ColourCase& c = GetParam();
  TextAttribute = c.startAttribute;
  c.change();
  EXPECT_EQ(line.Sent(), c.sent);
  EXPECT_EQ(static_cast<int>(TextAttribute), static_cast<int>(c.attribute));
}

const ColourCase kColourCases[] = {
    {"DarkToBright", 0x07, [] { SetForeground(15); }, kCsi + "1;37m", 0x0F},
    {"BrightToDark", 0x0F, [] { SetForeground(7); }, kCsi + "0;37m", 0x07},
    {"BrightToBright", 0x09, [] { SetForeground(12); }, kCsi + "31m", 0x0C},
    {"DarkToDark", 0x02, [] { SetForeground(4); }, kCsi + "31m", 0x04},
    {"YellowToDarkGrey", 0x0E, [] { SetForeground(8); }, kCsi + "30m", 0x08},
    {"SameForegroundSendsNothing", 0x17, [] { SetForeground(7); }, "", 0x17},
    {"ForegroundKeepsBackground", 0x47, [] { SetForeground(10); }, kCsi + "1;32m", 0x4A},
    {"BrightToDarkKeepsLocalBackground", 0x1F, [] { SetForeground(7); }, kCsi + "0;37m", 0x17},
    {"BlackToBlue", 0x07, [] { SetBackground(1); }, kCsi + "44m", 0x17},
    {"SameBackgroundSendsNothing", 0x47, [] { SetBackground(4); }, "", 0x47},
    {"BackgroundEachColour", 0x07, [] { SetBackground(6); }, kCsi + "43m", 0x67},
    // With the blink bit set the background reads 8-15: the sequence goes
    // out although the colour is the same, and blink stays.
    {"BlinkResendsBackground", 0x87, [] { SetBackground(0); }, kCsi + "40m", 0x87},
    {"BlinkBackgroundChange", 0x97, [] { SetBackground(1); }, kCsi + "44m", 0x97},
    // A new foreground clears blink; the same one leaves it.
    {"NewForegroundClearsBlink", 0x87, [] { SetForeground(3); }, kCsi + "36m", 0x03},
    {"SameForegroundKeepsBlink", 0x87, [] { SetForeground(7); }, "", 0x87},
    {"SetColoursForegroundFirst", 0x07, [] { SetColours(14, 1); }, kCsi + "1;33m" + kCsi + "44m",
     0x1E},
    {"SetColoursNoChange", 0x1E, [] { SetColours(14, 1); }, "", 0x1E},
};

INSTANTIATE_TEST_SUITE_P(Cases, ColourRoutines, ::testing::ValuesIn(kColourCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PipeColours, CurrentColoursReadTheAttribute) {
  TextAttribute = 0x4E;
  EXPECT_EQ(CurrentForeground(), 14);
  EXPECT_EQ(CurrentBackground(), 4);
  TextAttribute = 0xC3;  // blink: the background reads 8 more
  EXPECT_EQ(CurrentForeground(), 3);
  EXPECT_EQ(CurrentBackground(), 12);
}

TEST_F(PipeColours, LocalModeSendsNothingButChangesTheAttribute) {
  DoorSession.LocalMode = true;
  SetForeground(15);
  SetBackground(2);
  SetColours(4, 7);
  EXPECT_EQ(line.Sent(), "");
  EXPECT_EQ(static_cast<int>(TextAttribute), 0x74);
  DoorSession.LocalMode = false;
}

struct PipeCase {
  std::string window;
  bool isCode;
  std::string sent;
  std::uint8_t attribute;  // from 0x07
};

void PrintTo(const PipeCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.window); }

class PipeCodeTable : public ::testing::TestWithParam<PipeCase> {
 protected:
  void SetUp() override { ResetScreenForTest(); }
  RecordingComm line;
};

TEST_P(PipeCodeTable, AppliesValidCodesOnly) {
  const PipeCase& c = GetParam();
  EXPECT_EQ(ParsePipeCode(c.window), c.isCode);
  EXPECT_EQ(line.Sent(), c.sent);
  EXPECT_EQ(static_cast<int>(TextAttribute), static_cast<int>(c.attribute));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PipeCodeTable,
    ::testing::Values(
        // Codes that take effect, or are already in effect.
        PipeCase{"|07", true, "", 0x07}, PipeCase{"|00", true, kCsi + "30m", 0x00},
        PipeCase{"|09", true, kCsi + "1;34m", 0x09}, PipeCase{"|15", true, kCsi + "1;37m", 0x0F},
        PipeCase{"|16", true, "", 0x07}, PipeCase{"|19", true, kCsi + "46m", 0x37},
        PipeCase{"|20", true, kCsi + "41m", 0x47}, PipeCase{"|23", true, kCsi + "47m", 0x77},
        PipeCase{"|b3", true, kCsi + "46m", 0x37}, PipeCase{"|B3", true, kCsi + "46m", 0x37},
        PipeCase{"|B0", true, "", 0x07}, PipeCase{"|B7", true, kCsi + "47m", 0x77},
        PipeCase{"|12Hello", true, kCsi + "1;31m", 0x0C},
        // Not codes: nothing changes.
        PipeCase{"|1A", false, "", 0x07}, PipeCase{"|24", false, "", 0x07},
        PipeCase{"|B8", false, "", 0x07}, PipeCase{"|X1", false, "", 0x07},
        PipeCase{"||0", false, "", 0x07}, PipeCase{"| 7", false, "", 0x07},
        PipeCase{"|b", false, "", 0x07}, PipeCase{"|", false, "", 0x07},
        PipeCase{"", false, "", 0x07}, PipeCase{"x07", false, "", 0x07},
        PipeCase{"|99", false, "", 0x07}, PipeCase{"|-1", false, "", 0x07},
        PipeCase{"|\xb0"
                 "1",
                 false, "", 0x07}));

}  // namespace
