// The sysop's console on terminals of other sizes than the door's own
// 80 x 25 picture, read back through a real terminal emulator that follows
// the pseudo-terminal's size: where the status bar stands, the menu and the
// bar whole after every resize, and the messages at exit readable after the
// door has ended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/door_process.h"
#include "support/expected_bytes.h"
#include "support/waiting.h"

namespace {

const std::string kConfig = "4\n/nonexistent/Node1\nSysop Name\nTest Board\n";
// How the presenter starts a whole picture: line wrap off, colours reset,
// the terminal cleared.
const std::string kWholePicture = "\x1b[?7l\x1b[0m\x1b[H\x1b[2J";

const std::vector<std::string>& kMenu = expected::kMenuRows;
const std::string kBar =
    " [user] Sysop Name                \u00B7 ANSI \u00B7          [time] 999  \u2502 alt-z / help";

struct Size {
  int columns, rows;
  int barRow;  // the terminal row (0-based) the bar stands on
};

std::string SizeName(const Size& size) {
  return std::to_string(size.columns) + "x" + std::to_string(size.rows);
}

// The first `columns` characters of UTF-8 `text`, trailing blanks cut, as a
// terminal that narrow shows the text and the picture reports it.
std::string Cut(const std::string& text, int columns) {
  std::string cut;
  int shown = 0;
  for (std::size_t i = 0; i < text.size() && shown < columns; ++shown) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t size = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    cut += text.substr(i, size);
    i += size;
  }
  return cut.substr(0, cut.find_last_not_of(' ') + 1);
}

// The menu at the top, the bar on its row, every other row blank: nothing
// of a picture of another size is left.
bool MenuAndBarWhole(const TerminalPicture& p, const Size& size) {
  if (!p.ok || static_cast<int>(p.rows.size()) != size.rows) return false;
  for (int row = 0; row < size.rows; ++row) {
    std::string expected;
    if (row < static_cast<int>(kMenu.size()))
      expected = Cut(kMenu[static_cast<std::size_t>(row)], size.columns);
    if (row == size.barRow) expected = Cut(kBar, size.columns);
    if (p.rows[static_cast<std::size_t>(row)] != expected) return false;
  }
  return p.Background(0, size.barRow) == '4';  // the bar's blue
}

std::string Dump(const TerminalPicture& p) {
  std::string text;
  for (std::size_t row = 0; row < p.rows.size(); ++row) {
    text += std::to_string(row) + "|" + p.rows[row] + "\n";
  }
  return text;
}

// Waits until the picture satisfies `done`, looking again each time the
// door has written more; the last picture looked at is left in `last`.
template <typename Done>
bool PictureBecomes(DoorProcess& door, Done done, TerminalPicture& last) {
  const auto start = Clock::now();
  for (;;) {
    const std::size_t seen = door.ConsoleOutput().size();
    last = door.ConsolePicture();
    if (done(last)) return true;
    if (!WaitUntil([&] { return door.ConsoleOutput().size() != seen; },
                   kHangMs - static_cast<int>(MsSince(start)))) {
      return false;
    }
  }
}

// Logs in with the sysop's name and waits for the menu.
void LogIn(DoorProcess& door, const Size& size) {
  ASSERT_TRUE(door.ConsoleShows("or <enter> for", kHangMs)) << door.ConsoleOutput();
  door.TypeOnConsole("\r");
  TerminalPicture p;
  ASSERT_TRUE(PictureBecomes(
      door, [&](const TerminalPicture& q) { return MenuAndBarWhole(q, size); }, p))
      << Dump(p);
}

// At each size the bar stands on the terminal's last row (row 25 when there
// is room) and stays whole, also on a screen that writes to the window's
// last row, whose prompt stays in view; after the door ends the picture is
// still there above a blank prompt row.
TEST(ConsoleSizeE2E, BarRowAndContentAtEachSize) {
  const Size sizes[] = {{80, 24, 23}, {80, 25, 24}, {132, 50, 24}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(SizeName(size));
    DoorInstall install(kConfig);
    DoorProcess door(install, OnTerminal({"/L"}, size.columns, size.rows));
    LogIn(door, size);
    if (HasFatalFailure()) return;

    // The music screen ends with its pause prompt on the window's last row
    // (the prompt wraps there: "...-=:[P" and "AUSE]:=-").
    door.TypeOnConsole("4");
    TerminalPicture p;
    EXPECT_TRUE(PictureBecomes(
        door,
        [&](const TerminalPicture& q) {
          return q.ok &&
                 q.rows[static_cast<std::size_t>(size.barRow - 1)].find("AUSE]:=-") !=
                     std::string::npos &&
                 q.rows[static_cast<std::size_t>(size.barRow)] == Cut(kBar, size.columns);
        },
        p))
        << Dump(p);
    EXPECT_EQ(p.cursorRow, size.barRow - 1);

    door.TypeOnConsole("x");
    EXPECT_TRUE(PictureBecomes(
        door, [&](const TerminalPicture& q) { return MenuAndBarWhole(q, size); }, p))
        << Dump(p);
    door.TypeOnConsole("9");
    ASSERT_EQ(door.Wait(kHangMs), 0);
    p = door.ConsolePicture();
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.Shows("[1] ANSI     Test Suite")) << Dump(p);
    EXPECT_TRUE(p.Shows("Selection:")) << Dump(p);
    EXPECT_TRUE(p.Shows(Cut(kBar, size.columns))) << Dump(p);
    EXPECT_EQ(p.cursorColumn, 0);
    EXPECT_EQ(p.rows[static_cast<std::size_t>(p.cursorRow)], "") << Dump(p);
    for (std::size_t row = static_cast<std::size_t>(p.cursorRow); row < p.rows.size(); ++row) {
      EXPECT_EQ(p.rows[row], "") << "below the prompt, row " << row;
    }
  }
}

// The sysop resizes the terminal during a call: each time the door draws the
// whole terminal again at the new size, with the menu and the bar whole and
// nothing of the old picture left.
TEST(ConsoleSizeE2E, ResizeSequenceRedrawsTheWholePicture) {
  const Size first{80, 25, 24};
  DoorInstall install(kConfig);
  DoorProcess door(install, OnTerminal({"/L"}, first.columns, first.rows));
  LogIn(door, first);
  if (HasFatalFailure()) return;
  const Size sizes[] = {{80, 24, 23}, {132, 50, 24}, {60, 20, 19}, {80, 25, 24}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(SizeName(size));
    const std::size_t before = door.ConsoleOutput().size();
    door.Resize(size.columns, size.rows);
    // The redraw comes because of the resize, not from what was there.
    ASSERT_TRUE(WaitUntil(
        [&] { return door.ConsoleOutput().find(kWholePicture, before) != std::string::npos; },
        kHangMs));
    TerminalPicture p;
    EXPECT_TRUE(PictureBecomes(
        door, [&](const TerminalPicture& q) { return MenuAndBarWhole(q, size); }, p))
        << Dump(p);
  }
  // And the door goes on as before.
  door.TypeOnConsole("9");
  EXPECT_EQ(door.Wait(kHangMs), 0);
}

// A start-up failure on a 24- or 25-row terminal: the message stays on the
// screen after the door ended, with the shell's prompt row below it.
TEST(ConsoleSizeE2E, StartupFailureMessagesReadableAfterExit) {
  struct Case {
    const char* name;
    std::string config;
    int exitCode;
    std::string message;
    std::string detail;  // the line below it, as far as the row holds it
  };
  const Case cases[] = {
      {"missing configuration", "", 1, "% unable to find ansi.cfg!",
       "  no ansi.cfg beside the door: looked for /"},
      {"missing drop file", kConfig, 4, "% unable to find /nonexistent/Node1/DOOR32.SYS", ""},
  };
  const Size sizes[] = {{80, 24, 23}, {80, 25, 24}};
  for (const Case& c : cases) {
    for (const Size& size : sizes) {
      SCOPED_TRACE(std::string(c.name) + " at " + SizeName(size));
      DoorInstall install(c.config);
      DoorProcess door(install, OnTerminal({}, size.columns, size.rows));
      ASSERT_EQ(door.Wait(kHangMs), c.exitCode);
      const TerminalPicture p = door.ConsolePicture();
      ASSERT_TRUE(p.ok);
      EXPECT_EQ(p.rows[0], c.message) << Dump(p);
      EXPECT_EQ(p.rows[1].rfind(c.detail, 0), 0u) << Dump(p);
      // The shell's prompt comes on a blank row below everything.
      int last = 0;
      for (int row = 0; row < static_cast<int>(p.rows.size()); ++row) {
        if (!p.rows[static_cast<std::size_t>(row)].empty()) last = row;
      }
      EXPECT_EQ(p.cursorRow, last + 1) << Dump(p);
      EXPECT_EQ(p.cursorColumn, 0);
    }
  }
}

}  // namespace
