#pragma once
// Chat between the sysop and the caller; runs nested inside DoorReadKey.
void ChatMode();
