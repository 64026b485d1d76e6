#include "door/io/control_sequence.h"

namespace {

constexpr std::uint8_t kEsc = 0x1B;

// The byte classes of ECMA-48 that decide a sequence's next state.
enum class ByteClass {
  Parameter,     // 0x30-0x3F
  Intermediate,  // 0x20-0x2F
  Final,         // 0x40-0x7E
  Escape,        // ESC: a new sequence
  Other,         // C0 controls, DEL, bytes above 0x7F: no part of any sequence
};

ByteClass Classify(std::uint8_t b) {
  if (b == kEsc) return ByteClass::Escape;
  if (b >= 0x20 && b <= 0x2F) return ByteClass::Intermediate;
  if (b >= 0x30 && b <= 0x3F) return ByteClass::Parameter;
  if (b >= 0x40 && b <= 0x7E) return ByteClass::Final;
  return ByteClass::Other;
}

}  // namespace

ControlSequence::Step ControlSequence::Feed(std::uint8_t byte) {
  Step step = Step::Pending;
  switch (state_) {
    case State::Idle: step = Begin(byte); break;
    case State::Escape: step = AfterEscape(byte); break;
    case State::Parameters:
    case State::Intermediates:
    case State::Malformed:
    case State::LinuxFunction: step = InBody(byte); break;
    case State::StringData:
    case State::StringEscape: step = InString(byte); break;
  }
  if (step != Step::Pending) {
    state_ = State::Idle;
  } else if (++taken_ >= kMaxBytes) {
    state_ = State::Idle;
    step = Step::Overlong;
  }
  return step;
}

ControlSequence::Stage ControlSequence::CurrentStage() const {
  switch (state_) {
    case State::Idle: return Stage::Idle;
    case State::Escape: return Stage::Escape;
    case State::Parameters:
      if (stored_ == 0) return Stage::Introducer;
      return Stage::Body;
    case State::Intermediates:
    case State::Malformed:
    case State::LinuxFunction:
    case State::StringData:
    case State::StringEscape: return Stage::Body;
  }
  return Stage::Body;
}

ControlSequence::Step ControlSequence::Begin(std::uint8_t byte) {
  taken_ = 0;
  if (byte != kEsc) return Step::Ordinary;
  Restart();
  return Step::Pending;
}

ControlSequence::Step ControlSequence::AfterEscape(std::uint8_t byte) {
  switch (byte) {
    case '[':  // CSI
      kind_ = Kind::Csi;
      state_ = State::Parameters;
      return Step::Pending;
    case 'O':  // SS3: what VT terminals send for F1-F4 and, in their
               // application mode, the cursor keys
      kind_ = Kind::Ss3;
      state_ = State::Parameters;
      return Step::Pending;
    case 'P':  // DCS: a terminal's answer that carries a text
      kind_ = Kind::Dcs;
      state_ = State::Parameters;
      return Step::Pending;
    case kEsc:  // ESC ESC: the second one starts the sequence (Alt and a key)
      Restart();
      return Step::Pending;
    default: return Step::Ordinary;  // ESC and a character: the character
  }
}

ControlSequence::Step ControlSequence::InBody(std::uint8_t byte) {
  switch (Classify(byte)) {
    case ByteClass::Escape: Restart(); return Step::Pending;
    case ByteClass::Other: return Step::Ordinary;
    case ByteClass::Parameter:
      if (state_ == State::Parameters) {
        Store(byte);
        ++parameterCount_;
      } else {
        // After an intermediate byte (or inside a Linux key) a parameter
        // byte names nothing; the sequence still runs to its final byte.
        state_ = State::Malformed;
        wellFormed_ = false;
      }
      return Step::Pending;
    case ByteClass::Intermediate:
      if (state_ == State::Parameters || state_ == State::Intermediates) {
        Store(byte);
        state_ = State::Intermediates;
      } else {
        state_ = State::Malformed;
        wellFormed_ = false;
      }
      return Step::Pending;
    case ByteClass::Final:
      // ESC [ [: the Linux console's F1-F5, ended by one more letter.
      if (state_ == State::Parameters && kind_ == Kind::Csi && stored_ == 0 && byte == '[') {
        kind_ = Kind::LinuxFunction;
        state_ = State::LinuxFunction;
        return Step::Pending;
      }
      if (kind_ == Kind::Dcs) {  // the text comes next
        final_ = byte;
        dataStart_ = stored_;
        state_ = State::StringData;
        return Step::Pending;
      }
      return Finish(byte);
  }
  return Step::Ordinary;
}

ControlSequence::Step ControlSequence::InString(std::uint8_t byte) {
  if (state_ == State::StringEscape) {
    if (byte == '\\') return Step::Complete;  // ST: the string is whole
    // ESC and anything else: a new sequence begins at that ESC.
    Restart();
    return AfterEscape(byte);
  }
  if (byte == kEsc) {
    state_ = State::StringEscape;
    return Step::Pending;
  }
  // The text is printable characters (UTF-8 ones too); a control or DEL
  // cuts the string short, as CAN and SUB do on a terminal.
  if (byte < 0x20 || byte == 0x7F) return Step::Ordinary;
  Store(byte);
  return Step::Pending;
}

ControlSequence::Step ControlSequence::Finish(std::uint8_t finalByte) {
  final_ = finalByte;
  dataStart_ = stored_;
  return Step::Complete;
}

void ControlSequence::Restart() {
  state_ = State::Escape;
  kind_ = Kind::Csi;
  stored_ = 0;
  parameterCount_ = 0;
  dataStart_ = 0;
  final_ = 0;
  wellFormed_ = true;
}

void ControlSequence::Store(std::uint8_t byte) {
  // Never full: fewer bytes are stored than taken, and taken stops at the cap.
  if (stored_ < bytes_.size()) bytes_[stored_++] = byte;
}
