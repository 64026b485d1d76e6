#pragma once
// Turns what an xterm-style terminal sends for each key into PC keys: the
// key's character code, or 0 followed by the PC scan code for cursor,
// editing, function and Alt keys.  Pure: bytes and times in, keys out.
//
//   printable bytes, TAB, CR (Enter), LF (Ctrl-J) ...  themselves
//   DEL (0x7F) and BS (0x08), the terminal's Backspace  8
//   NUL (Ctrl-Space)                  dropped: a lone 0 would read as the
//                                     prefix of an extended key
//   ESC with nothing after it for kLoneEscapeMs         27
//   ESC letter (Alt+letter, either case)                0, PC scan code
//   CSI/SS3 A B C D                   0, 72 80 77 75 (up down right left)
//   CSI H, CSI 1~, CSI 7~, SS3 H      0, 71 (Home)
//   CSI F, CSI 4~, CSI 8~, SS3 F      0, 79 (End)
//   CSI 2~ / 3~ / 5~ / 6~             0, 82 / 83 / 73 / 81 (Ins Del PgUp PgDn)
//   SS3 P-S, CSI P-S, CSI 11~-14~     0, 59-62 (F1-F4)
//   CSI [A - CSI [E (Linux console)   0, 59-63 (F1-F5)
//   CSI 15~ 17~ 18~ 19~ 20~ 21~       0, 63-68 (F5-F10)
//   modifier parameters (CSI 1;5A)    the same key
//   UTF-8 characters                  their code page 437 byte, else dropped
//   unknown sequences, invalid UTF-8  dropped whole
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class KeyDecoder {
 public:
  // A lone ESC becomes the Escape key once nothing has followed it for this
  // long.  A terminal sends a key's whole sequence in one go, so the bytes
  // after a sequence's ESC arrive well within 50 ms even over a remote
  // login, while no one types a second key that fast after Escape.
  static constexpr int kLoneEscapeMs = 50;
  // The longest parameter text kept.  Key sequences carry at most a few
  // digits ("1;5", "21"); longer ones are garbage, swallowed to their final
  // byte without being stored.
  static constexpr std::size_t kMaxSequence = 16;

  // Decode `bytes` that arrived at `nowMs` (monotonic milliseconds); PC keys
  // are appended to `keys`.  A sequence left open is continued by the next
  // call.
  void Feed(std::string_view bytes, std::int64_t nowMs, std::string& keys);
  // Let time pass: a sequence open since kLoneEscapeMs before `nowMs` is
  // settled (a lone ESC becomes 27; ESC O becomes Alt-O; a cut-off sequence
  // is dropped).
  void Expire(std::int64_t nowMs, std::string& keys);
  // When Expire must next be called, or -1 when no sequence is open.
  std::int64_t Deadline() const;
  // Forget any open sequence.
  void Reset();

 private:
  enum class State { Ground, Escape, Csi, CsiLinux, Ss3, Swallow, Utf8 };

  void Byte(std::uint8_t b, std::int64_t nowMs, std::string& keys);
  void Ground(std::uint8_t b, std::int64_t nowMs, std::string& keys);
  void Escape(std::uint8_t b, std::int64_t nowMs, std::string& keys);
  void Csi(std::uint8_t b, std::int64_t nowMs, std::string& keys);
  void CsiLinux(std::uint8_t b, std::int64_t nowMs, std::string& keys);
  void Ss3(std::uint8_t b, std::int64_t nowMs, std::string& keys);
  void Swallow(std::uint8_t b, std::int64_t nowMs, std::string& keys);
  void Utf8(std::uint8_t b, std::int64_t nowMs, std::string& keys);
  // A byte that cannot continue the open sequence: drop the sequence and
  // read the byte afresh.
  void Abort(std::uint8_t b, std::int64_t nowMs, std::string& keys);
  void CollectParam(std::uint8_t b);

  State state_ = State::Ground;
  std::int64_t sequenceStart_ = 0;
  std::string params_;
  char32_t codePoint_ = 0;
  int utf8Needed_ = 0;
  int utf8Length_ = 0;
};
