// Fuzz target for the caller's keys as DoorReadKey reads them from the line:
// plain keys, DEL, ESC and a character, and whole control sequences (ESC [
// or ESC O, parameter and intermediate bytes, a final byte; ESC P, the same
// and then a text up to ESC \, as a terminal's late answer comes) as one
// key.
// Every key and cursor flag must be what an independent reading of the
// same bytes gives, each call takes at most ControlSequence::kMaxBytes
// bytes, a sequence never yields one of its own characters (a digit or a
// letter), at most one cursor flag is set and only with key 0, and nothing
// is sent back.
//
// Input: the caller's bytes.  Two carriage returns follow them, so an open
// sequence at the end is cut short by one at once and no call waits for
// time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "door/io/control_sequence.h"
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

bool IsParameter(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediate(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// The caller's key at `at`, read from the rules rather than the code.  DEL
// is key 0 with the delete flag; a byte other than ESC is itself.  After
// ESC (and any ESCs right after it): a byte other than "[", "O" or "P" is
// the key.  After ESC "[", ESC "O" or ESC "P" come parameter bytes, then intermediate
// bytes, then a final byte: the sequence is key 0, with the cursor flag of
// its final when it has no intermediates, no parameter byte after one, and
// is not the Linux console's ESC [ [ letter: A B C D, and after "[" also
// H and K.  After ESC "P" the final byte starts a text of bytes other than
// controls and DEL, ended by ESC "\": key 0 with no flag.  ESC inside
// starts again; any byte outside 0x20-0x7E (in a text: a control or DEL)
// cuts the sequence short and is the key.  After kMaxBytes bytes without
// an end the sequence is key 0 with no flag.
Key Expected(const std::string& in, std::size_t at) {
  Key k;
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(in[at + i]); };
  k.bytes = 1;
  if (byte(0) == 127) {
    k.flag = kDelete;
    return k;
  }
  if (byte(0) != 27) {
    k.key = byte(0);
    return k;
  }
  std::size_t i = 1;
  for (;;) {
    // At i: the byte after an ESC.
    if (i >= ControlSequence::kMaxBytes) break;
    const std::uint8_t next = byte(i);
    if (next == 27) {
      ++i;
      continue;
    }
    k.bytes = i + 1;
    if (next != '[' && next != 'O' && next != 'P') {
      k.key = next;
      return k;
    }
    const bool csi = next == '[';
    const bool dcs = next == 'P';
    bool linuxKey = false, intermediates = false, wellFormed = true, restart = false;
    bool text = false;  // in a DCS's text, after its final byte
    const std::size_t bodyStart = ++i;
    for (; i < ControlSequence::kMaxBytes; ++i) {
      const std::uint8_t b = byte(i);
      k.bytes = i + 1;
      if (b == 27 && text && i + 1 < ControlSequence::kMaxBytes && byte(i + 1) == '\\') {
        k.bytes = i + 2;  // the string terminator: one key 0, no flag
        return k;
      }
      if (b == 27) {
        restart = true;
        ++i;
        break;
      }
      if (text) {
        if (b < 0x20 || b == 0x7F) {
          k.key = b;  // a control cuts the text short and is the key
          return k;
        }
        continue;
      }
      if (IsParameter(b)) {
        if (intermediates || linuxKey) wellFormed = false;
      } else if (IsIntermediate(b)) {
        if (linuxKey) wellFormed = false;
        intermediates = true;
      } else if (IsFinal(b)) {
        if (csi && b == '[' && i == bodyStart && !linuxKey) {
          linuxKey = true;  // ESC [ [: one more final byte ends it
          continue;
        }
        if (dcs) {
          text = true;  // a DCS's final byte: its text follows
          continue;
        }
        if (wellFormed && !intermediates && !linuxKey) {
          switch (b) {
            case 'A': k.flag = kUp; break;
            case 'B': k.flag = kDown; break;
            case 'C': k.flag = kRight; break;
            case 'D': k.flag = kLeft; break;
            case 'H': k.flag = csi ? kHome : kNone; break;
            case 'K': k.flag = csi ? kEnd : kNone; break;
            default: break;
          }
        }
        return k;
      } else {
        k.key = b;
        return k;
      }
    }
    if (!restart) break;
  }
  k.bytes = ControlSequence::kMaxBytes;  // too long: dropped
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
    const auto took = static_cast<std::size_t>(before - after);
    Check(took == want.bytes);
    Check(took >= 1 && took <= ControlSequence::kMaxBytes);
    Check(key == want.key);
    const Flag flag = FlagSet();
    Check(flag == want.flag);
    Check(flag == kNone || key == 0);
    // Once ESC and an introducer were read, the key is 0 or the byte
    // outside 0x20-0x7E that cut the sequence short: never a digit or a
    // letter of the sequence.
    const std::size_t lastEsc = in.find_last_of('\x1b', at + took - 1);
    if (lastEsc != std::string::npos && lastEsc >= at && lastEsc + 2 < at + took &&
        (in[lastEsc + 1] == '[' || in[lastEsc + 1] == 'O' || in[lastEsc + 1] == 'P')) {
      Check(key == 0 || key < 0x20 || key > 0x7E);
    }
    at += took;
  }
  Check(g_line.Sent().empty());  // reading keys sends nothing
  // What is left is padding: the line is emptied for the next input.
  g_line.PurgeInput();
  return 0;
}
