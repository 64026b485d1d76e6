#pragma once
// Local login: with /L the sysop plays the caller at the local keyboard.
// Asks for the name to use (Enter alone takes the sysop's name), fills
// CallerInfo with the fixed local values and sets LocalMode, so no line is
// opened.
void LocalLogin();
