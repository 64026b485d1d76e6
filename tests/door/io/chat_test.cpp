// Chat mode, nested inside DoorReadKey, with the typists' colours.
#include "door/io/chat.h"

#include <gtest/gtest.h>

#include <string>

#include "door/io/input.h"
#include "door/io/status_bar.h"
#include "door/records.h"
#include "screen/keys/console_keys.h"
#include "support/console_picture.h"
#include "support/door_fixture.h"

namespace {

const std::string kAltC("\0.", 2);  // 0, scan code 46
const std::string kAltZ("\0,", 2);  // 0, scan code 44
const std::string kUp("\0H", 2);

const std::string kOpening =
    "\r\n"
    "\x1b[1;30m[\x1b[0;36mc\x1b[1;36mhat \x1b[0;36mm\x1b[1;36mode \x1b[0;36mi\x1b[1;36mnitiated"
    "\x1b[30m]\r\n"
    "\r\n";

std::string Closing(const std::string& fromColour) {
  return fromColour +
         "[\x1b[0;36mc\x1b[1;36mhat \x1b[0;36mm\x1b[1;36mode \x1b[0;36mt\x1b[1;36merminated"
         "\x1b[30m]\r\n\r\n";
}

// A caller's line that hands the sysop a key once the caller's bytes run out,
// so a test can order keys from both sides.
class ScriptedLine : public RecordingComm {
 public:
  std::string localAfterRemote;
  char GetChar() override {
    char c = RecordingComm::GetChar();
    if (!RecordingComm::CharAvailable() && !localAfterRemote.empty()) {
      ConsoleInjectKeys(localAfterRemote);
      localAfterRemote.clear();
    }
    return c;
  }
};

class ChatTest : public DoorTest {};

TEST_F(ChatTest, SysopChatsAndTheDoorGoesOnWaiting) {
  ConsoleInjectKeys(kAltC + "hi\r" + kAltC + "z");
  EXPECT_EQ(DoorReadKey(), 'z');  // the chat itself is not a key for the door
  EXPECT_FALSE(DoorSession.InChat);
  const std::string expected = kOpening + "\x1b[37mhi\r\n" + Closing("\x1b[30m");
  EXPECT_EQ(line.Sent(), expected);
  // The local screen shows the same conversation.
  EXPECT_EQ(RowText(2), "[chat mode initiated]");
  EXPECT_EQ(RowText(4), "hi");
  EXPECT_EQ(CellAttr(1, 4), 0x0F);
  EXPECT_EQ(RowText(5), "[chat mode terminated]");  // no blank where the alt-C stood
}

TEST_F(ChatTest, EachTypistInOwnColoursWithSequencesOnlyOnChange) {
  ScriptedLine scripted;  // replaces the fixture's line as the active one
  scripted.PushReceived("ac");
  scripted.localAfterRemote = kAltC + "x";
  ConsoleInjectKeys(kAltC + "b");
  EXPECT_EQ(DoorReadKey(), 'x');
  // b (sysop, bright white), a and c (caller, light grey: one sequence);
  // the sysop's closing alt-C is no character and is not echoed.
  const std::string expected = kOpening + "\x1b[37mb" + "\x1b[0;37mac" + Closing("\x1b[1;30m");
  EXPECT_EQ(scripted.Sent(), expected);
}

TEST_F(ChatTest, BackspaceCursorKeyAndAltZInsideChat) {
  DrawStatusBar();
  ConsoleInjectKeys(kAltC + "\b" + kUp + kAltZ + kAltC + "q");
  EXPECT_EQ(DoorReadKey(), 'q');
  // The cursor key and alt-Z are key 0: nothing to echo.
  EXPECT_EQ(line.Sent(), kOpening + "\x1b[37m\b \b" + Closing("\x1b[30m"));
  EXPECT_TRUE(DoorSession.StatusHelpShown);
}

TEST_F(ChatTest, TheCallersFunctionAndCursorKeysEchoNothing) {
  ScriptedLine scripted;
  scripted.PushReceived("a\x1b[17~\x1b[1;5A\x1bOPb");  // F6, Ctrl+Up, F1
  scripted.localAfterRemote = kAltC + "x";
  ConsoleInjectKeys(kAltC);
  EXPECT_EQ(DoorReadKey(), 'x');
  EXPECT_EQ(scripted.Sent(), kOpening + "\x1b[0;37mab" + Closing("\x1b[1;30m"));
}

TEST_F(ChatTest, LocalModeChatsOnTheConsoleAlone) {
  DoorSession.LocalMode = true;
  ConsoleInjectKeys(kAltC + "ok" + kAltC + "y");
  EXPECT_EQ(DoorReadKey(), 'y');
  EXPECT_EQ(line.Sent(), "");
  EXPECT_EQ(RowText(4).substr(0, 2), "ok");
}

TEST_F(ChatTest, CallerCannotStartChat) {
  line.PushReceived(std::string("\0.", 2));
  EXPECT_EQ(DoorReadKey(), 0);
  EXPECT_EQ(DoorReadKey(), '.');
  EXPECT_FALSE(DoorSession.InChat);
  EXPECT_EQ(line.Sent(), "");
}

}  // namespace
