#pragma once
// The folding step of CommErrorText (comm_object.h), on its own so that it
// can be tried on any message text.
#include <string>

// Every run of CR, LF and blanks that stands before a visible character
// becomes one blank; such a run at the end is dropped.
std::string FoldErrorMessage(const std::string& text);
