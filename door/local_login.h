#pragma once
// Asks the sysop at the local keyboard for the name to use (Enter alone, or
// no keyboard at all, takes the sysop's name), fills CallerInfo with the
// fixed local values and sets LocalMode, so no line is opened.  With /L the
// sysop plays the caller.
void LocalLogin();
