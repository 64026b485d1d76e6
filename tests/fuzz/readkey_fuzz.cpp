// Fuzz target for the caller's keys as DoorReadKey reads them from the line:
// plain keys, DEL, and the cursor sequences ESC [ A/B/C/D/H/K (or ESC and a
// letter).  Every key and cursor flag must be what an independent reading
// of the same bytes gives, each call takes one to three bytes, at most one
// cursor flag is set and only with key 0, and nothing is sent back.
//
// Input: the caller's bytes.  Two carriage returns follow them, so an ESC
// at the end finds its next byte at once and no call waits for time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "door/io/input.h"
#include "door/records.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_door.h"
#include "platform/clock.h"

namespace {

enum Flag { kNone, kUp, kDown, kLeft, kRight, kHome, kEnd, kDelete };

struct Key {
  std::uint8_t key = 0;
  Flag flag = kNone;
  std::size_t bytes = 0;  // taken from the line
};

Flag CursorFlag(std::uint8_t letter) {
  switch (letter) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'K': return kEnd;
    default: return kNone;
  }
}

// The caller's key at `at`, read from the rules rather than the code: DEL
// is key 0 with the delete flag; ESC takes the next byte, and after "[" the
// one after that, and a cursor letter there is key 0 with its flag; any
// other byte after ESC is the key as it is.
Key Expected(const std::string& in, std::size_t at) {
  Key k;
  auto b = static_cast<std::uint8_t>(in[at]);
  k.bytes = 1;
  if (b == 127) {
    k.flag = kDelete;
    return k;
  }
  if (b != 27) {
    k.key = b;
    return k;
  }
  b = static_cast<std::uint8_t>(in[at + 1]);
  k.bytes = 2;
  if (b == '[') {
    b = static_cast<std::uint8_t>(in[at + 2]);
    k.bytes = 3;
  }
  k.flag = CursorFlag(b);
  k.key = k.flag == kNone ? b : 0;
  return k;
}

Flag FlagSet() {
  int set = 0;
  Flag flag = kNone;
  const std::pair<bool, Flag> flags[] = {
      {DoorSession.KeyUp, kUp},        {DoorSession.KeyDown, kDown}, {DoorSession.KeyLeft, kLeft},
      {DoorSession.KeyRight, kRight},  {DoorSession.KeyHome, kHome}, {DoorSession.KeyEnd, kEnd},
      {DoorSession.KeyDelete, kDelete}};
  for (const auto& [on, which] : flags) {
    if (on) {
      ++set;
      flag = which;
    }
  }
  Check(set <= 1);
  return flag;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartDoorOnRecordingLine();
  platform::SetTestClock({12, 0, 0, 0});  // no limit falls due while keys are read
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 4096) return 0;
  FreshSession();

  const std::string in = std::string(reinterpret_cast<const char*>(data), size) + "\r\r";
  g_line.PushReceived(in);
  std::size_t at = 0;
  while (at < size) {
    const Key want = Expected(in, at);
    std::int32_t rf = 0, sf = 0, before = 0, su = 0;
    g_line.GetBufferStatus(rf, sf, before, su);
    const std::uint8_t key = DoorReadKey();
    std::int32_t after = 0;
    g_line.GetBufferStatus(rf, sf, after, su);
    Check(!DoorSession.LastKeyLocal);
    Check(static_cast<std::size_t>(before - after) == want.bytes);
    Check(key == want.key);
    const Flag flag = FlagSet();
    Check(flag == want.flag);
    Check(flag == kNone || key == 0);
    at += want.bytes;
  }
  Check(g_line.Sent().empty());  // reading keys sends nothing
  // What is left is padding: the line is emptied for the next input.
  g_line.PurgeInput();
  return 0;
}
