// The key decoder's states: one handler per state, each reading one byte.
#include "screen/keys/keyboard_decoder.h"

#include "screen/console/cp437.h"
#include "screen/keys/scan_codes.h"

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kDel = 0x7F;

// Values above this are garbage for a key; clamping keeps the arithmetic
// defined.
constexpr int kMaxParamValue = 9999;

bool IsLetter(std::uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
bool IsParamByte(std::uint8_t b) { return b >= 0x20 && b <= 0x3F; }  // parameters, intermediates
bool IsFinalByte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// The scan code of the key in "CSI <params> ~", or 0 for none.
std::uint8_t TildeKeyScan(int code) {
  switch (code) {
    case 1:
    case 7: return scancode::Home;  // 7: rxvt
    case 2: return scancode::Insert;
    case 3: return scancode::Delete;
    case 4:
    case 8: return scancode::End;  // 8: rxvt
    case 5: return scancode::PageUp;
    case 6: return scancode::PageDown;
    case 11:
    case 12:
    case 13:
    case 14: return static_cast<std::uint8_t>(scancode::F1 + code - 11);
    case 15: return scancode::F1 + 4;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return static_cast<std::uint8_t>(scancode::F1 + 5 + code - 17);
    default: return 0;
  }
}

// The scan code of a key named by its final letter (CSI or SS3), or 0.
std::uint8_t LetterKeyScan(std::uint8_t final) {
  switch (final) {
    case 'A': return scancode::Up;
    case 'B': return scancode::Down;
    case 'C': return scancode::Right;
    case 'D': return scancode::Left;
    case 'H': return scancode::Home;
    case 'F': return scancode::End;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return static_cast<std::uint8_t>(scancode::F1 + final - 'P');
    default: return 0;
  }
}

// The first parameter of a key sequence ("" or digits, then ";" and
// modifiers), or -1 when the text holds anything a key does not send
// (private markers, intermediates).
int FirstParam(const std::string& params) {
  int value = 0;
  bool inFirst = true;
  for (char c : params) {
    if (c == ';') {
      inFirst = false;
    } else if (c >= '0' && c <= '9') {
      if (inFirst && value < kMaxParamValue) value = value * 10 + (c - '0');
    } else {
      return -1;
    }
  }
  return value;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::int64_t nowMs, std::string& keys) {
  Expire(nowMs, keys);
  for (char c : bytes) Byte(static_cast<std::uint8_t>(c), nowMs, keys);
}

void KeyDecoder::Expire(std::int64_t nowMs, std::string& keys) {
  std::int64_t deadline = Deadline();
  if (deadline < 0 || nowMs < deadline) return;
  if (state_ == State::Escape) keys.push_back(static_cast<char>(kEsc));
  if (state_ == State::Ss3 && params_.empty())
    scancode::AppendExtended(keys, scancode::Letter('O'));  // ESC O was Alt-O
  Reset();
}

std::int64_t KeyDecoder::Deadline() const {
  switch (state_) {
    case State::Escape:
    case State::Csi:
    case State::CsiLinux:
    case State::Ss3:
    case State::Swallow: return sequenceStart_ + kLoneEscapeMs;
    default: return -1;
  }
}

void KeyDecoder::Reset() {
  state_ = State::Ground;
  params_.clear();
  utf8Needed_ = 0;
}

void KeyDecoder::Byte(std::uint8_t b, std::int64_t nowMs, std::string& keys) {
  switch (state_) {
    case State::Ground: Ground(b, nowMs, keys); break;
    case State::Escape: Escape(b, nowMs, keys); break;
    case State::Csi: Csi(b, nowMs, keys); break;
    case State::CsiLinux: CsiLinux(b, nowMs, keys); break;
    case State::Ss3: Ss3(b, nowMs, keys); break;
    case State::Swallow: Swallow(b, nowMs, keys); break;
    case State::Utf8: Utf8(b, nowMs, keys); break;
  }
}

void KeyDecoder::Abort(std::uint8_t b, std::int64_t nowMs, std::string& keys) {
  Reset();
  Ground(b, nowMs, keys);
}

void KeyDecoder::CollectParam(std::uint8_t b) {
  if (params_.size() >= kMaxSequence) {
    state_ = State::Swallow;
    params_.clear();
    return;
  }
  params_.push_back(static_cast<char>(b));
}

void KeyDecoder::Ground(std::uint8_t b, std::int64_t nowMs, std::string& keys) {
  if (b == kEsc) {
    state_ = State::Escape;
    sequenceStart_ = nowMs;
  } else if (b == kDel || b == kBackspace) {
    keys.push_back(static_cast<char>(kBackspace));
  } else if (b == 0) {
    // Ctrl-Space: dropped, see the table in the header.
  } else if (b < 0x80) {
    keys.push_back(static_cast<char>(b));
  } else if (b >= 0xC2 && b <= 0xDF) {
    state_ = State::Utf8;
    codePoint_ = b & 0x1F;
    utf8Needed_ = utf8Length_ = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    state_ = State::Utf8;
    codePoint_ = b & 0x0F;
    utf8Needed_ = utf8Length_ = 2;
  } else if (b >= 0xF0 && b <= 0xF4) {
    state_ = State::Utf8;
    codePoint_ = b & 0x07;
    utf8Needed_ = utf8Length_ = 3;
  }
  // Anything else (a stray continuation byte, 0xC0, 0xC1, 0xF5-0xFF) is not
  // UTF-8 and is dropped.
}

void KeyDecoder::Escape(std::uint8_t b, std::int64_t nowMs, std::string& keys) {
  if (b == '[') {
    state_ = State::Csi;
    params_.clear();
  } else if (b == 'O') {
    state_ = State::Ss3;
    params_.clear();
  } else if (IsLetter(b)) {
    // Alt+letter.
    scancode::AppendExtended(keys, scancode::Letter(static_cast<char>(b)));
    Reset();
  } else if (b == kEsc) {
    // Escape typed twice: the first is a key of its own.
    keys.push_back(static_cast<char>(kEsc));
    sequenceStart_ = nowMs;
  } else {
    // Alt with a key the PC has no Alt code for here: dropped with its ESC.
    Reset();
  }
}

void KeyDecoder::Csi(std::uint8_t b, std::int64_t nowMs, std::string& keys) {
  if (IsParamByte(b)) {
    CollectParam(b);
  } else if (b == '[' && params_.empty()) {
    state_ = State::CsiLinux;
  } else if (IsFinalByte(b)) {
    int code = FirstParam(params_);
    std::uint8_t scan = 0;
    if (code >= 0) scan = b == '~' ? TildeKeyScan(code) : LetterKeyScan(b);
    if (scan != 0) scancode::AppendExtended(keys, scan);
    Reset();
  } else {
    Abort(b, nowMs, keys);
  }
}

void KeyDecoder::CsiLinux(std::uint8_t b, std::int64_t nowMs, std::string& keys) {
  // The Linux console's F1-F5: CSI [ A to CSI [ E.
  if (b >= 'A' && b <= 'E') {
    scancode::AppendExtended(keys, static_cast<std::uint8_t>(scancode::F1 + b - 'A'));
    Reset();
  } else if (IsFinalByte(b) || IsParamByte(b)) {
    Reset();
  } else {
    Abort(b, nowMs, keys);
  }
}

void KeyDecoder::Ss3(std::uint8_t b, std::int64_t nowMs, std::string& keys) {
  if (IsParamByte(b)) {
    CollectParam(b);
  } else if (IsFinalByte(b)) {
    std::uint8_t scan = FirstParam(params_) >= 0 ? LetterKeyScan(b) : 0;
    if (scan != 0) scancode::AppendExtended(keys, scan);
    Reset();
  } else {
    Abort(b, nowMs, keys);
  }
}

void KeyDecoder::Swallow(std::uint8_t b, std::int64_t nowMs, std::string& keys) {
  if (IsParamByte(b)) return;
  if (IsFinalByte(b)) {
    Reset();
    return;
  }
  Abort(b, nowMs, keys);
}

void KeyDecoder::Utf8(std::uint8_t b, std::int64_t nowMs, std::string& keys) {
  if ((b & 0xC0) != 0x80) {
    Abort(b, nowMs, keys);
    return;
  }
  codePoint_ = (codePoint_ << 6) | (b & 0x3F);
  if (--utf8Needed_ > 0) return;
  // The shortest form only, no surrogates, nothing past U+10FFFF.
  static constexpr char32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
  bool valid = codePoint_ >= kMinimum[utf8Length_] && codePoint_ <= 0x10FFFF &&
               !(codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF);
  int ch = valid ? UnicodeToCp437(codePoint_) : -1;
  if (ch >= 0) keys.push_back(static_cast<char>(ch));
  Reset();
}
