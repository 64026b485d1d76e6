#pragma once
// One long-lived terminal emulator (pyte, in a Python process of its own)
// that a test feeds a terminal byte stream piece by piece and asks what a
// person would see, with every read bounded by a deadline.
#include <mutex>
#include <string>
#include <vector>

// What a person sees on a terminal after a byte stream, as a real terminal
// emulator renders it.
struct TerminalPicture {
  std::vector<std::string> rows;     // text of each row, trailing blanks cut
  std::vector<std::string> colours;  // per row, 2 characters a cell (see render_screen.py)
  int cursorColumn = 0;              // 0-based
  int cursorRow = 0;
  bool ok = false;  // the emulator ran and answered
  // Foreground code of a cell (0-based): '0'-'7' dark, '8'-'f' bright, '.' default.
  char Foreground(int column, int row) const { return Colour(column, row, 0); }
  char Background(int column, int row) const { return Colour(column, row, 1); }
  char Colour(int column, int row, int which) const {
    return colours[static_cast<std::size_t>(row)][static_cast<std::size_t>(column * 2 + which)];
  }
  bool Shows(const std::string& text) const;
};

// What a VT terminal keeps besides its picture: character sets, shift
// state, columns, and the attributes the next text gets.
struct TerminalState {
  int shift = -1;  // 0: G0 in use, 1: G1 (after SO)
  char g0 = '?';   // each set by its final character: 'B' ASCII, '0' DEC line drawing
  char g1 = '?';
  int columns = 0;
  // Foreground, background (as TerminalPicture's codes) and one digit each
  // for bold, italics, underscore, strikethrough, reverse: ". . 00000" is
  // none at all.
  std::string attributes;
  bool ok = false;  // the emulator ran and answered
};

class ScreenRenderer {
 public:
  // A blank screen of `columns` x `rows`; the emulator starts at the first
  // use.
  ScreenRenderer(int columns, int rows);
  ~ScreenRenderer();
  ScreenRenderer(const ScreenRenderer&) = delete;
  ScreenRenderer& operator=(const ScreenRenderer&) = delete;

  // Blank again, at a new size.
  void Reset(int columns, int rows);
  // The next bytes of the stream.
  void Feed(const std::string& bytes);
  // The terminal's size changes here in the stream; what was there stays
  // as the emulator keeps it.
  void Resize(int columns, int rows);
  // From here on (until Reset) the stream is a VT terminal's 8-bit
  // characters rather than UTF-8: SI/SO and the G0 and G1 sets apply, as on
  // the caller's side of the line.
  void EightBit();
  // The picture after everything fed so far; not ok when the emulator
  // failed or gave no answer within `ms`.
  TerminalPicture Picture(int ms);
  // The terminal's state after everything fed so far, likewise.
  TerminalState State(int ms);
  // What the terminal has answered (cursor position reports, device
  // attributes) since the last call, as it would send it down the line;
  // empty when the emulator failed or gave no answer within `ms`.
  std::string Answers(int ms);

 private:
  bool Start();
  // Asks `command` and reads its answer, up to its "end" line (left out).
  bool Ask(const std::string& command, int ms, std::string* answer);
  bool Send(const std::string& bytes, int ms);
  void Stop();

  std::mutex mutex_;
  int columns_;
  int rows_;
  int pid_ = -1;
  int fd_ = -1;          // the emulator's standard input and output
  bool broken_ = false;  // it failed once: every later picture is not ok
  std::string answer_;
};

// A one-off picture of `bytes` on a fresh `columns` x `rows` terminal.
TerminalPicture RenderTerminal(const std::string& bytes, int columns, int rows);
