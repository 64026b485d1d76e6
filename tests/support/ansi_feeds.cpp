#include "support/ansi_feeds.h"

#include "screen/ansi/emulator.h"
#include "screen/console/model.h"
#include "screen/console/window.h"
#include "screen/console/write.h"

std::ostream& operator<<(std::ostream& out, const DoorView& v) {
  return out << "state " << v.state << " params '" << v.params << "' saved " << v.savedColumn << ","
             << v.savedRow << " attribute " << v.attribute << " cursor " << v.column << "," << v.row
             << " window " << v.windowLeft << "," << v.windowTop << "-" << v.windowRight << ","
             << v.windowBottom;
}

DoorView ViewNow() {
  const AnsiEmulator& emulator = ConsoleEmulator();
  return {static_cast<int>(emulator.State()),
          emulator.SequenceParams(),
          emulator.SavedColumn(),
          emulator.SavedRow(),
          TextAttribute,
          CursorColumn(),
          CursorRow(),
          WindowLeft(),
          WindowTop(),
          WindowLimit.column,
          WindowLimit.row};
}

FeedReplay ReplayFeed(const std::vector<std::string_view>& texts, const FeedWindow& window,
                      Feed feed, PictureTaken taken) {
  ConsoleResetModel();
  SetWindow(window.left, window.top, window.right, window.bottom);
  const bool withPicture = feed != Feed::TextsWithoutPicture;
  ConsoleKeepPicture(withPicture);
  FeedReplay replay;
  for (std::string_view text : texts) {
    if (feed == Feed::ByteAtATime) {
      for (char c : text) AnsiPutChar(c);
    } else {
      AnsiWrite(text);
    }
    replay.views.push_back(ViewNow());
    if (withPicture && taken == PictureTaken::AfterEveryText) {
      replay.pictures.push_back(TakePicture());
    }
  }
  if (withPicture && taken == PictureTaken::AtTheEnd) replay.pictures.push_back(TakePicture());
  ConsoleResetModel();
  return replay;
}
