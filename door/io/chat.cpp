#include "door/io/chat.h"

#include <string>

#include "door/io/input.h"
#include "door/io/output.h"
#include "door/io/pipe.h"
#include "door/records.h"

void ChatMode() {
  DoorSession.ChatEndRequested = false;
  DoorSession.InChat = true;
  DoorNewLine();
  DoorWritePipeLn("|B0|08[|03c|11hat |03m|11ode |03i|11nitiated|08]");
  DoorNewLine();
  while (!DoorSession.ChatEndRequested) {
    std::uint8_t key = DoorReadKey();
    // Key 0 is no character (a cursor or function key, DEL, a sysop key):
    // there is nothing to echo, and a NUL would show as a blank.
    if (key == 0) continue;
    // Each side types in its own colours; nothing is sent while they hold.
    if (DoorSession.LastKeyLocal) {
      SetColours(DoorSettings.ChatSysopFg, DoorSettings.ChatSysopBg);
    } else {
      SetColours(DoorSettings.ChatUserFg, DoorSettings.ChatUserBg);
    }
    DoorWrite(std::string(1, static_cast<char>(key)));
    if (key == 13) DoorWrite("\n");
    if (key == 8) {
      DoorWrite(" ");
      DoorWrite("\b");
    }
  }
  DoorWritePipeLn("|08[|03c|11hat |03m|11ode |03t|11erminated|08]");
  DoorNewLine();
  DoorSession.InChat = false;
}
