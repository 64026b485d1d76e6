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
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "screen/presenter/presenter.h"
#include "support/ansi_feeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ConsoleInit(true);  // headless: the model only, nothing on this terminal
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const FeedWindow& window = kFeedWindows[data[0] % 3];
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
  constexpr PictureTaken kLast = PictureTaken::AtTheEnd;
  const FeedReplay reference = ReplayFeed(texts, window, Feed::ByteAtATime, kLast);
  const FeedReplay whole = ReplayFeed(texts, window, Feed::Texts, kLast);
  const FeedReplay tracked = ReplayFeed(texts, window, Feed::TextsWithoutPicture, kLast);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    Check(whole.views[i] == reference.views[i]);
    Check(tracked.views[i] == reference.views[i]);
  }
  Check(whole.pictures == reference.pictures);
  return 0;
}
