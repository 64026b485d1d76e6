#pragma once
// The emulator fed the same texts in the three ways door output can take,
// for the test and the fuzz target that check that they agree after every
// text:
//   - the reference, AnsiPutChar of one byte after another with the picture;
//   - the door's feed, AnsiWrite of whole texts with the picture;
//   - the door's feed without the picture (nobody watches the console, as
//     boards run doors).
// Needs no test framework.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/console_picture.h"

// Everything of the emulator and the console that door code reads: the
// recogniser's state, the attribute, the cursor and the window.
struct DoorView {
  int state = 0;
  std::string params;
  int savedColumn = 0;
  int savedRow = 0;
  int attribute = 0;
  int column = 0;
  int row = 0;
  int windowLeft = 0;
  int windowTop = 0;
  int windowRight = 0;
  int windowBottom = 0;
  bool operator==(const DoorView&) const = default;
};
std::ostream& operator<<(std::ostream& out, const DoorView& v);
DoorView ViewNow();

// A window as SetWindow takes it, 1-based screen coordinates.
struct FeedWindow {
  const char* name;
  int left, top, right, bottom;
};
inline constexpr FeedWindow kFeedWindows[] = {
    {"full screen", 1, 1, 80, 25},
    {"above the status bar", 1, 1, 80, 24},
    {"narrow", 11, 5, 50, 20},
};

enum class Feed { ByteAtATime, Texts, TextsWithoutPicture };
// When a feed with the picture takes it: after every text, or once after
// the last one.
enum class PictureTaken { AfterEveryText, AtTheEnd };

struct FeedReplay {
  std::vector<DoorView> views;           // after every text
  std::vector<ConsolePicture> pictures;  // none without the picture
};

// `texts` fed to a blank screen in `window`; the model is blank again
// afterwards.
FeedReplay ReplayFeed(const std::vector<std::string_view>& texts, const FeedWindow& window,
                      Feed feed, PictureTaken taken);
