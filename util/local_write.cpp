// Messages for the sysop on the local console only.  Nothing here reaches
// the line.
#include "util/local_write.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/console/write.h"
#include "screen/presenter/presenter.h"
#include "util/strings.h"

namespace {

// The colour a "|" code sets here: the number of the two characters after
// it, 0-15 a plain foreground, anything else its value mod 16 blinking (a
// text that is no number reads 0).  This is older and looser than the pipe
// codes of door output: the background never changes.
void ApplyLocalColour(std::string_view code) {
  const std::int32_t n = TextToNumber(code);
  if (n >= 0 && n <= 15) {
    SetTextColour(n);
    return;
  }
  // SetTextColour takes anything above 15 as "mod 16, blinking"; a negative
  // number ('|-1') is brought there the same way.
  SetTextColour(16 + static_cast<int>(((n % 16) + 16) % 16));
}

}  // namespace

void LocalWritePipe(std::string_view text) {
  std::string visible;
  visible.reserve(text.size());
  std::size_t runStart = 0;
  std::size_t hidden = 0;  // code characters still to skip after a "|"
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '|') {
      if (i > runStart) ConsoleWrite(text.substr(runStart, i - runStart));
      ApplyLocalColour(text.substr(i + 1, 2));
      hidden = 2;
      runStart = i + 1;
      continue;
    }
    if (hidden > 0) {
      --hidden;
      runStart = i + 1;
      continue;
    }
    visible += text[i];
  }
  if (runStart < text.size()) ConsoleWrite(text.substr(runStart));
  // A headless door has no console picture for the sysop: the same visible
  // text goes to the log, in one piece.
  ConsoleLogText(visible);
}

void LocalWriteText(std::string_view text) {
  ConsoleWrite(text);
  ConsoleLogText(text);
}

void WriteAtPosition(int column, int row, std::string_view text) {
  PutTextAt(column - 1, row - 1, text);
}
