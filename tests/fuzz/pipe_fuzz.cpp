// Fuzz target for pipe-coloured door output.  Any texts written with
// DoorWritePipe / DoorWritePipeLn onto a recording line must send exactly
// the text with each valid pipe code replaced by its colour sequence (or by
// nothing when the colour was already in force); no character of a valid
// code reaches the line.  The attribute ends as the last code left it, and
// in local mode nothing at all is sent while the sysop's picture comes out
// the same as with a line.
//
// Input: byte 0 picks the length of the texts (1-64 bytes each) and, in its
// top bit, whether they are written as lines; the rest is the texts.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "door/io/output.h"
#include "door/io/pipe.h"
#include "door/records.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_door.h"
#include "screen/console/model.h"
#include "screen/console/window.h"
#include "screen/console/write.h"
#include "screen/presenter/link.h"

namespace {

// One piece of a written text, as the pipe-code grammar reads it: either a
// character written as it is, or a valid code.
struct Piece {
  bool code = false;
  char ch = 0;
  bool foreground = false;
  int colour = 0;
};

// The grammar, read independently of the door: "|" then a code from the
// table 00-15 (foregrounds), 16-23 (backgrounds 0-7), B0-B7 (backgrounds),
// with the second character upper-cased.
bool ReadCode(std::string_view text, std::size_t at, Piece& piece) {
  if (at + 2 >= text.size() || text[at] != '|') return false;
  char kind = text[at + 1];
  if (kind >= 'a' && kind <= 'z') kind = static_cast<char>(kind - 'a' + 'A');
  const char digit = text[at + 2];
  if (digit < '0' || digit > '9') return false;
  int value = digit - '0';
  if (kind == 'B') {
    if (value > 7) return false;
    piece.code = true;
    piece.foreground = false;
    piece.colour = value;
    return true;
  }
  if (kind < '0' || kind > '2') return false;
  value += (kind - '0') * 10;
  if (value > 23) return false;
  piece.code = true;
  piece.foreground = value <= 15;
  piece.colour = value <= 15 ? value : value - 16;
  return true;
}

std::vector<Piece> ReadPieces(std::string_view text) {
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < text.size();) {
    Piece p;
    if (ReadCode(text, i, p)) {
      pieces.push_back(p);
      i += 3;
    } else {
      p.ch = text[i];
      pieces.push_back(p);
      ++i;
    }
  }
  return pieces;
}

// The colour sequences a code may send: none (colour already in force) or
// its SGR with the bold prefix a brightness change needs.
std::vector<std::string> CodeForms(const Piece& p) {
  static constexpr const char* kFg[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
  static constexpr const char* kBg[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};
  if (!p.foreground) return {"", std::string("\x1b[") + kBg[p.colour] + "m"};
  const std::string param = kFg[p.colour & 7];
  const std::string prefix = p.colour >= 8 ? "1;" : "0;";
  return {"", "\x1b[" + param + "m", "\x1b[" + prefix + param + "m"};
}

// Every wire position the pieces can end at, starting from `starts`.  The
// text characters must appear exactly; each code contributes one of its
// forms.  Empty when the wire cannot be explained.
std::set<std::size_t> Explain(const std::string& wire, const std::vector<Piece>& pieces,
                              std::set<std::size_t> starts) {
  for (const Piece& p : pieces) {
    std::set<std::size_t> next;
    for (std::size_t at : starts) {
      if (!p.code) {
        if (at < wire.size() && wire[at] == p.ch) next.insert(at + 1);
        continue;
      }
      for (const std::string& form : CodeForms(p)) {
        if (wire.compare(at, form.size(), form) == 0) next.insert(at + form.size());
      }
    }
    starts.swap(next);
    if (starts.empty()) break;
  }
  return starts;
}

// The exact bytes the texts must send while the door's own colour changes
// are the only ones (no ESC in the texts for the local emulator to act on).
std::string ExpectedWire(const std::vector<std::vector<Piece>>& texts) {
  static constexpr const char* kFg[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
  static constexpr const char* kBg[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};
  int fg = 7;
  int bg = 0;
  std::string wire;
  for (const auto& pieces : texts) {
    for (const Piece& p : pieces) {
      if (!p.code) {
        wire.push_back(p.ch);
      } else if (p.foreground && p.colour != fg) {
        wire += "\x1b[";
        if (fg >= 8 && p.colour <= 7) wire += "0;";
        if (fg <= 7 && p.colour >= 8) wire += "1;";
        wire += kFg[p.colour & 7];
        wire += "m";
        fg = p.colour;
      } else if (!p.foreground && p.colour != bg) {
        wire += std::string("\x1b[") + kBg[p.colour] + "m";
        bg = p.colour;
      }
    }
  }
  return wire;
}

struct Picture {
  std::string cells;
  std::uint8_t attribute = 0;
  int column = 0;
  int row = 0;
  bool operator==(const Picture&) const = default;
};

Picture TakePicture() {
  Picture p;
  const ConsoleCell* cells = ConsoleCellData();
  p.cells.assign(reinterpret_cast<const char*>(cells),
                 sizeof(ConsoleCell) * kScreenColumns * kScreenRows);
  p.attribute = TextAttribute;
  p.column = CursorColumn();
  p.row = CursorRow();
  return p;
}

void WriteAll(const std::vector<std::string>& texts, bool asLines, bool local) {
  ConsoleResetModel();
  DoorSession.LocalMode = local;
  g_line.ClearSent();
  for (const std::string& t : texts) {
    if (asLines) {
      DoorWritePipeLn(t);
    } else {
      DoorWritePipe(t);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartDoorOnRecordingLine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t textLength = 1 + data[0] % 64;
  const bool asLines = (data[0] & 0x80) != 0;
  std::vector<std::string> texts;
  for (std::size_t at = 1; at < size; at += textLength) {
    const std::size_t n = textLength < size - at ? textLength : size - at;
    texts.emplace_back(reinterpret_cast<const char*>(data + at), n);
  }

  // What each text is once a line end has been joined to it (a door text
  // keeps 255 characters at most; the texts here are shorter).
  std::vector<std::vector<Piece>> pieces;
  bool anyEscape = false;
  for (const std::string& t : texts) {
    const std::string written = asLines ? t + "\r\n" : t;
    pieces.push_back(ReadPieces(written));
    anyEscape = anyEscape || written.find('\x1b') != std::string::npos;
  }

  WriteAll(texts, asLines, false);
  const std::string wire = g_line.Sent();
  const Picture remote = TakePicture();

  if (!anyEscape) {
    Check(wire == ExpectedWire(pieces));
  } else {
    // The texts' own sequences move the attribute under the door, so a
    // code may or may not need its sequence: the wire must still be the
    // texts with every valid code replaced by one of its forms.
    std::set<std::size_t> ends = {0};
    for (const auto& p : pieces) ends = Explain(wire, p, ends);
    Check(ends.count(wire.size()) == 1);
  }

  // Without sequences of the texts' own, the last code of each kind
  // decides the colour, and nothing sets blink.
  if (!anyEscape) {
    int lastFg = 7;
    int lastBg = 0;
    for (const auto& text : pieces) {
      for (const Piece& p : text) {
        if (p.code && p.foreground) lastFg = p.colour;
        if (p.code && !p.foreground) lastBg = p.colour;
      }
    }
    Check(TextAttribute == (lastBg << 4 | lastFg));
    Check(CurrentForeground() == lastFg && CurrentBackground() == lastBg);
  }

  // Local mode: no line traffic, the same picture.
  WriteAll(texts, asLines, true);
  Check(g_line.Sent().empty());
  Check(TakePicture() == remote);
  return 0;
}
