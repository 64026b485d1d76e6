// Door output: every byte the door shows goes to the caller (unless in
// local mode) and to the local ANSI emulator, so the sysop sees what the
// caller sees.  Nothing is buffered here: each text is handed to the line's
// driver at once, which queues it.
#include "door/io/output.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "comm/dispatch.h"
#include "door/io/pipe.h"
#include "door/records.h"
#include "screen/ansi/emulator.h"
#include "screen/console/write.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A door text holds at most 255 characters; a text and its line end are
// joined into one such text, so a line end past the 255th is dropped.
constexpr std::size_t kMaxLineText = 255;

// `text` followed by as much of CR LF as fits in one door text, in a buffer
// on the stack: no allocation per line.
class JoinedLine {
 public:
  explicit JoinedLine(std::string_view text) {
    length_ = std::min(text.size(), kMaxLineText);
    std::copy_n(text.data(), length_, bytes_);
    for (char c : kLineEnd)
      if (length_ < kMaxLineText) bytes_[length_++] = c;
  }
  std::string_view Text() const { return {bytes_, length_}; }

 private:
  char bytes_[kMaxLineText];
  std::size_t length_ = 0;
};

// The most handed to the driver in one piece: a door text.  Any longer text
// (none of the door's own) still streams through a full send queue instead
// of waiting for room for all of it at once.
constexpr std::size_t kMaxSendPiece = kMaxLineText;

// Queues `text` on the line as it stands, in pieces of one door text.  A
// driver's SendChar is its SendBlock of one byte, so a piece queues what
// the same bytes one by one would, in the same order, for one lock and one
// wake of the sending thread: per-byte sends would be most of what the
// door spends on a long output.  How much was queued is not looked at: a
// line that cannot take the bytes has lost its carrier, which the door's
// key wait notices.
void QueueOnLine(std::string_view text) {
  if (ActiveComm == nullptr) return;
  while (!text.empty()) {
    const std::size_t n = std::min(text.size(), kMaxSendPiece);
    std::int32_t sent = 0;
    ActiveComm->SendBlock(text.data(), static_cast<std::int32_t>(n), sent);
    text.remove_prefix(n);
  }
}

}  // namespace

// The caller's bytes are queued before the local emulator renders them;
// nothing the emulator does reaches the line, so the caller and the sysop
// see the same bytes.
void DoorWrite(std::string_view text) {
  if (!DoorSession.LocalMode) QueueOnLine(text);
  AnsiWrite(text);
}

void DoorWriteLn(std::string_view text) { DoorWrite(JoinedLine(text).Text()); }

void DoorNewLine() { DoorWrite(kLineEnd); }

void SendRemote(std::string_view text) {
  // The runs between NULs, each queued in one piece; the NULs are dropped.
  while (!text.empty()) {
    const std::size_t nul = std::min(text.find('\0'), text.size());
    QueueOnLine(text.substr(0, nul));
    text.remove_prefix(nul < text.size() ? nul + 1 : nul);
  }
}

void DoorWritePipe(std::string_view text) {
  // The characters between codes go out as runs; each character still
  // reaches the line and the emulator on its own and in order.  A run is
  // written before the "|" after it is looked at, because a valid code
  // changes the colour at once.
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '|') continue;
    DoorWrite(text.substr(runStart, i - runStart));
    runStart = i;
    if (ParsePipeCode(text.substr(i, 3))) {
      runStart = i + 3;  // the code's three characters are not written
      i += 2;
    }
  }
  DoorWrite(text.substr(runStart));
}

void DoorWritePipeLn(std::string_view text) { DoorWritePipe(JoinedLine(text).Text()); }

void DoorClearScreen() {
  // ED 2 homes the cursor on ANSI-BBS terminals but not on VT and xterm
  // ones, so the home is sent too: the caller's picture then starts at the
  // top like the sysop's, whose clear homes the cursor.
  if (!DoorSession.LocalMode) SendRemote("\x1b[2J\x1b[H");
  ClearWindow();
}

void DoorBeep() { DoorWrite("\a"); }
