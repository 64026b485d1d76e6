// Showing the console model on the sysop's terminal: taking the terminal,
// following its size, batched flushes, its tones, and giving the terminal
// back.
#include "screen/presenter/presenter.h"

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/sound.h"
#include "platform/terminal.h"
#include "platform/wait.h"
#include "screen/console/cp437.h"
#include "screen/console/window.h"
#include "screen/keys/keyboard.h"
#include "screen/presenter/cells.h"
#include "screen/presenter/link.h"
#include "screen/presenter/painter.h"

namespace {

// Long outputs show progress this often even when the door never waits.
constexpr std::int64_t kFlushIntervalMs = 20;
// PresenterMaybeFlush reads the clock only on every this many calls, so a
// character written costs a counter step.
constexpr unsigned kCallsPerClockCheck = 256;

// Terminal: a byte-stream terminal (POSIX); Cells: a console that keeps the
// cells itself (Windows).
enum class Output { Headless, Terminal, Cells, TestSink };

bool g_initDone = false;
Output g_output = Output::Headless;
PresenterSink g_sink = nullptr;
TerminalPainter g_painter;
// The terminal's size as the picture is laid out for it.
int g_columns = kScreenColumns;
int g_rows = kScreenRows;
std::string g_bytes;
bool g_bellPending = false;
std::int64_t g_lastFlushMs = 0;
unsigned g_callsSinceCheck = 0;

void Send(const std::string& bytes) {
  if (bytes.empty()) return;
  if (g_output == Output::TestSink) {
    g_sink(bytes);
  } else if (g_output == Output::Terminal && !platform::TerminalWrite(bytes.data(), bytes.size())) {
    // The terminal is gone (hung up), or takes nothing while the door is to
    // end: go on headless, the terminal's own mode back.
    g_output = Output::Headless;
    KeyboardStop();
    platform::TerminalRestoreMode();
  }
}

PaintedCursor ModelCursor() {
  PaintedCursor cursor;
  cursor.column0 = WindowLeft() - 1 + CursorColumn() - 1;
  cursor.row0 = WindowTop() - 1 + CursorRow() - 1;
  cursor.visible = CursorVisible();
  return cursor;
}

// A terminal that cannot tell its size is taken to be the model's.
void ReadTerminalSize() {
  platform::TerminalSize size = platform::TerminalSizeNow();
  const bool known = size.columns > 0 && size.rows > 0;
  g_columns = known ? size.columns : kScreenColumns;
  g_rows = known ? size.rows : kScreenRows;
}

// The terminal (or the console window) changed size: whatever it shows now
// is unknown, so the whole of it is drawn again at once.
void OnTerminalResized() {
  if (g_output == Output::Terminal) {
    g_painter.Forget();
  } else if (g_output == Output::Cells) {
    CellPresenterForget();
  } else {
    return;
  }
  ReadTerminalSize();
  PresenterFlush();
}

// A flush that first takes a size change the waits have not seen yet.
void FlushAtCurrentSize() {
  if (g_output != Output::TestSink && platform::TerminalTakeResize()) {
    OnTerminalResized();
  } else {
    PresenterFlush();
  }
}

ViewTarget Target() {
  ViewTarget target;
  target.columns = g_columns;
  target.rows = g_rows;
  target.windowBottom0 = WindowLimit.row;
  return target;
}

// True when the presenter draws on a real terminal (not headless, not a
// test sink): only then may a tone use the machine's speaker.
bool OnTerminal() { return g_output == Output::Terminal || g_output == Output::Cells; }

// Local messages as plain text: the code page's characters in UTF-8, line
// ends as "\n", other control codes left out.
std::string LogTextFrom(std::string_view cp437) {
  std::string text;
  for (char c : cp437) {
    auto b = static_cast<std::uint8_t>(c);
    if (b == '\n' || b == '\t') {
      text.push_back(c);
    } else if (b >= 0x20 && b != 0x7F) {
      text.append(Cp437Glyph(b));
    }
  }
  return text;
}

}  // namespace

void ConsoleInit(bool forceHeadless) {
  if (g_initDone) return;
  g_initDone = true;
  if (forceHeadless) return;
  if (CellPresenterStart()) {
    g_output = Output::Cells;
  } else if (platform::TerminalIsInteractive() && platform::TerminalEnterRawMode()) {
    g_output = Output::Terminal;
    g_painter.Forget();
  } else {
    return;
  }
  // Watch before reading, so a change in between is not missed.  A cell
  // console's window has its size as a terminal has (terminal.h).
  platform::TerminalWatchResize();
  ReadTerminalSize();
  platform::SetFatalSignalHook(platform::TerminalEmergencyRestore);
  platform::RegisterExitProc(PresenterRestore);
  platform::SetBeforeWaitHook(PresenterFlush);
  platform::SetResizeHook(OnTerminalResized);
  if (g_output == Output::Terminal) KeyboardStart(platform::TerminalInputWaitable());
}

bool ConsoleIsHeadless() { return g_output == Output::Headless; }

void ConsoleLetGoOfTerminal() {
  if (g_output != Output::Terminal && g_output != Output::Cells) return;
  platform::SetBeforeWaitHook(nullptr);
  platform::SetResizeHook(nullptr);
  platform::SetFatalSignalHook(nullptr);
  if (g_output == Output::Cells) {
    CellPresenterStop();
  } else {
    KeyboardStop();
    platform::TerminalRestoreMode();
  }
  g_bellPending = false;
  g_output = Output::Headless;
}

void PresenterFlush() {
  if (g_output == Output::Headless) {
    g_bellPending = false;
    return;
  }
  if (g_output == Output::Cells) {
    if (!CellPresenterFlush(Target(), g_bellPending)) {
      // The console is gone: go on headless.
      CellPresenterStop();
      g_output = Output::Headless;
    }
    g_bellPending = false;
    g_lastFlushMs = platform::MonotonicMs();
    g_callsSinceCheck = 0;
    return;
  }
  g_painter.Paint(ConsoleCellData(), ModelCursor(), Target(), g_bellPending, g_bytes);
  g_bellPending = false;
  g_lastFlushMs = platform::MonotonicMs();
  g_callsSinceCheck = 0;
  Send(g_bytes);
}

void PresenterMaybeFlush() {
  if (g_output == Output::Headless) return;
  if (++g_callsSinceCheck < kCallsPerClockCheck) return;
  g_callsSinceCheck = 0;
  if (platform::MonotonicMs() - g_lastFlushMs < kFlushIntervalMs) return;
  // Output that never waits still follows a change of the terminal's size.
  FlushAtCurrentSize();
}

void PresenterRestore() {
  if (g_output != Output::Terminal && g_output != Output::Cells) return;
  const bool cells = g_output == Output::Cells;
  // The farewell is worked out for the size the terminal has now.
  FlushAtCurrentSize();
  platform::SetBeforeWaitHook(nullptr);
  platform::SetResizeHook(nullptr);
  if (cells) {
    // A console that went away meanwhile was let go of already.
    if (g_output == Output::Cells) CellPresenterStop();
    g_output = Output::Headless;
    return;
  }
  platform::SpeakerToneOff();
  if (g_output == Output::Terminal) {
    g_bytes.clear();
    g_painter.AppendFarewell(g_bytes);
    Send(g_bytes);
  }
  KeyboardStop();
  platform::TerminalRestoreMode();
  g_output = Output::Headless;
}

void SoundTone(int hz, int ms) {
  PresenterFlush();
  if (hz > 0 && OnTerminal() && platform::SpeakerTone(hz, ms)) return;
  // Nothing to wait for without a listener, so a headless door that cannot
  // start tells its board at once.
  if (ConsoleIsHeadless()) return;
  // No speaker: the terminal's bell stands in for the tone.
  if (hz > 0) {
    PresenterQueueBell();
    PresenterFlush();
  }
  platform::WaitMs(ms);
}

void ConsoleLogText(std::string_view cp437) {
  if (g_output != Output::Headless) return;
  std::string text = LogTextFrom(cp437);
  if (!text.empty()) platform::WriteStdErr(text);
}

void PresenterQueueBell() {
  if (g_output != Output::Headless) g_bellPending = true;
}

void PresenterStartForTest(PresenterSink sink) {
  g_output = Output::TestSink;
  g_sink = sink;
  g_painter.Forget();
  g_columns = kScreenColumns;
  g_rows = kScreenRows;
  g_bellPending = false;
  g_callsSinceCheck = 0;
  g_lastFlushMs = platform::MonotonicMs();
}

void PresenterResizeForTest(int columns, int rows) {
  g_columns = columns;
  g_rows = rows;
  g_painter.Forget();
}

void PresenterStopForTest() {
  g_output = Output::Headless;
  g_sink = nullptr;
  g_initDone = false;
}
