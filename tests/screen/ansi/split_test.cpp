// The emulator keeps its state between writes: a recorded stream cut in two
// at any byte must leave the same picture as the stream written whole.
#include <gtest/gtest.h>

#include <string>

#include "door/io/output.h"
#include "door/records.h"
#include "support/console_picture.h"

namespace {

const std::string kCsi = "\x1b[";

// An ANSI-art-like screen: colour runs, block characters, cursor moves,
// saves and restores, clears, tabs, a corner write and a few sequences the
// emulator does not know.
std::string ArtStream() {
  std::string s = kCsi + "0m" + kCsi + "2J" + kCsi + "1;1H";
  const char* colours[] = {"31", "32", "33", "34", "35", "36", "37", "30"};
  for (int row = 1; row <= 12; ++row) {
    s += kCsi + std::to_string(row) + ";" + std::to_string(row * 3) + "H";
    for (int i = 0; i < 8; ++i) {
      s += kCsi + (i % 2 ? "1;" : "0;") + colours[(row + i) % 8] + ";4" + std::to_string(i) + "m";
      s += "\xdb\xdb\xb2\xb1\xb0";
    }
  }
  s += kCsi + "s" + kCsi + "20;1H" + kCsi + "5mBlink" + kCsi + "7m Reverse " + kCsi + "m";
  s += kCsi + "u" + kCsi + "3A" + kCsi + "12C" + "moved" + kCsi + "K";
  s += "\r\n\tTab\tstops\t\tend\r\n";
  s += kCsi + "?25l" + "\x1b(B" + kCsi + kCsi + "31m" + "\x1b" + "c" + "after";
  s += kCsi + "15;1H" + std::string(100, '=') + "\r\n" + kCsi + "1J";
  s += "after clear" + kCsi + "22;5f" + kCsi + ";;;m" + "\x7f" + std::string(1, '\0') + "end";
  s += kCsi + "25;75H" + kCsi + "1;33;44m" + "Corner";
  s += kCsi + "24;1H" + kCsi + "1K" + kCsi + "99;99H" + kCsi + "10D" + "\b\bX";
  return s;
}

// The bytes of a terminal test screen: a clear, a line of text per check,
// each announcing what the caller should see.
std::string TestScreenStream() {
  std::string s = kCsi + "2J" + kCsi + "H";
  s += kCsi + "1;37mANSI test" + kCsi + "0;37m\r\n\r\n";
  s += "Cursor position:" + kCsi + "10;40H" + "<- here at column 40, row 10\r\n";
  s += kCsi + "5A" + "up five" + kCsi + "3B" + "down three" + kCsi + "20D" + "back";
  s += kCsi + "s" + kCsi + "1;70HSAVED" + kCsi + "u" + "restored\r\n";
  for (int fg = 30; fg <= 37; ++fg)
    s += kCsi + std::to_string(fg) + "m" + "fg" + std::to_string(fg) + " " + kCsi + "1m" + "bold " +
         kCsi + "0m";
  s += "\r\n";
  for (int bg = 40; bg <= 47; ++bg) s += kCsi + std::to_string(bg) + "m bg " + kCsi + "0m";
  s += "\r\n" + kCsi + "7mreverse" + kCsi + "0m " + kCsi + "5mblink" + kCsi + "0m\r\n";
  s += "Clear to end of line: XXXXXXXXXX" + kCsi + "10D" + kCsi + "K" + "\r\n\a";
  for (int i = 0; i < 30; ++i) s += "scroll line " + std::to_string(i) + "\r\n";
  s += "Press any key...";
  return s;
}

ConsolePicture RunWhole(const std::string& stream) {
  ResetScreenForTest();
  DoorSession.LocalMode = true;
  DoorWrite(stream);
  return TakePicture();
}

ConsolePicture RunSplit(const std::string& stream, std::size_t cut) {
  ResetScreenForTest();
  DoorSession.LocalMode = true;
  DoorWrite(std::string_view(stream).substr(0, cut));
  DoorWrite(std::string_view(stream).substr(cut));
  return TakePicture();
}

void ExpectSameAtEveryCut(const std::string& stream) {
  const ConsolePicture whole = RunWhole(stream);
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    const ConsolePicture split = RunSplit(stream, cut);
    ASSERT_EQ(split, whole) << "cut at byte " << cut;
  }
}

TEST(AnsiSplitStream, ArtStreamSameAtEveryCut) {
  const std::string stream = ArtStream();
  const ConsolePicture whole = RunWhole(stream);
  // The stream must actually draw: a blank picture would prove nothing.
  EXPECT_EQ(RowText(1).substr(0, 11), "after clear");
  EXPECT_EQ(CellChar(75, 25), 'C');
  EXPECT_EQ(CellChar(68, 25), 'X');
  EXPECT_EQ(whole.attribute, 0x1E);
  ExpectSameAtEveryCut(stream);
  DoorSession.LocalMode = false;
}

TEST(AnsiSplitStream, TestScreenSameAtEveryCut) {
  const std::string stream = TestScreenStream();
  RunWhole(stream);
  EXPECT_EQ(RowText(25), "Press any key...");
  ExpectSameAtEveryCut(stream);
  DoorSession.LocalMode = false;
}

}  // namespace
