// Fuzz target for the emulator without its picture (what door output does
// when nobody watches the console): any stream cut into any texts must
// leave, after every text, the same recogniser state, attribute, cursor and
// window as the reference (AnsiPutChar of one byte after another with the
// picture), and the door's feed with the picture (AnsiWrite of whole
// texts) must also leave the reference's picture at the end.
//
// Input: byte 0 picks the window (full screen, the rows above the status
// bar, a narrow one) and, in its upper bits, the longest text (1-32 bytes,
// or 32-311 so that the text path's 64-byte looks are cut anywhere);
// byte 1 seeds the text lengths; the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "screen/ansi.h"
#include "screen/console_model.h"
#include "screen/console_window.h"
#include "screen/console_write.h"
#include "screen/presenter.h"
#include "screen/presenter_link.h"

namespace {

void CheckAt(bool ok, const char* what, int line) {
  if (ok) return;
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, line, what);
  std::abort();
}
#define Check(cond) CheckAt((cond), #cond, __LINE__)

struct DoorView {
  int state, savedColumn, savedRow, attribute, column, row, left, top, right, bottom;
  std::string params;
  bool operator==(const DoorView&) const = default;
};

DoorView ViewNow() {
  return {AnsiState.EmulatorState,
          AnsiState.SavedColumn,
          AnsiState.SavedRow,
          TextAttribute,
          CursorColumn(),
          CursorRow(),
          WindowLeft(),
          WindowTop(),
          WindowLimit.column,
          WindowLimit.row,
          AnsiState.SequenceParams};
}

using Picture = std::vector<ConsoleCell>;

Picture PictureNow() {
  const ConsoleCell* cells = ConsoleCellData();
  return Picture(cells, cells + kScreenRows * kScreenColumns);
}

bool SamePicture(const Picture& a, const Picture& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].ch != b[i].ch || a[i].attr != b[i].attr) return false;
  return a.size() == b.size();
}

struct Window {
  int left, top, right, bottom;
};
constexpr Window kWindows[] = {{1, 1, 80, 25}, {1, 1, 80, 24}, {11, 5, 50, 20}};

enum class Feed { ByteAtATime, Texts, TextsWithoutPicture };

struct Replay {
  std::vector<DoorView> views;  // after every text
  Picture picture;              // at the end
};

Replay Run(const std::vector<std::string_view>& texts, const Window& w, Feed feed) {
  ConsoleResetModel();
  AnsiResetForTest();
  SetWindow(w.left, w.top, w.right, w.bottom);
  ConsoleKeepPicture(feed != Feed::TextsWithoutPicture);
  Replay replay;
  for (std::string_view text : texts) {
    if (feed == Feed::ByteAtATime) {
      for (char c : text) AnsiPutChar(c);
    } else {
      AnsiWrite(text);
    }
    replay.views.push_back(ViewNow());
  }
  replay.picture = PictureNow();
  return replay;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ConsoleInit(true);  // headless: the model only, nothing on this terminal
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const Window& window = kWindows[data[0] % 3];
  const std::size_t pick = (data[0] / 3) % 64;
  const std::size_t longest = pick < 32 ? 1 + pick : 32 + (pick - 32) * 9;
  std::uint32_t seed = data[1];
  const std::string_view stream(reinterpret_cast<const char*>(data + 2), size - 2);
  std::vector<std::string_view> texts;
  for (std::size_t at = 0; at < stream.size();) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t n = 1 + (seed >> 16) % longest;
    texts.push_back(stream.substr(at, n));
    at += n;
  }
  const Replay reference = Run(texts, window, Feed::ByteAtATime);
  const Replay whole = Run(texts, window, Feed::Texts);
  const Replay tracked = Run(texts, window, Feed::TextsWithoutPicture);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    Check(whole.views[i] == reference.views[i]);
    Check(tracked.views[i] == reference.views[i]);
  }
  Check(SamePicture(whole.picture, reference.picture));
  return 0;
}
