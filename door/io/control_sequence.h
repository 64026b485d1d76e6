#pragma once
// The control sequences a terminal sends, recognised a byte at a time: the
// keys that are more than one byte (cursor, function and editing keys) and
// the answers a terminal gives when it is asked about itself.
//
// A sequence is ESC, an introducer ("[" for CSI, "O" for SS3), parameter
// bytes (0x30-0x3F: digits, ";", ":" and the private markers "<=>?"),
// intermediate bytes (0x20-0x2F) and one final byte (0x40-0x7E), in that
// order, as ECMA-48 lays them out.  The Linux console's F1-F5 are ESC [ [
// and a letter.  A device control string (DCS, ESC P), which is how a
// terminal answers some questions, has the same parts and then a text up
// to the string terminator ESC \.  The recogniser only says where a
// sequence ends and what it held; what a sequence means is its owner's
// business.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

class ControlSequence {
 public:
  // The most bytes one sequence may take, its ESC included (and any ESC
  // before it that only started it again).  A key with modifiers is under
  // a dozen bytes and a terminal's longest answer (its device attributes,
  // a list of features) about 40, its name in a DCS (ESC P > | name
  // ESC \) under 40; more is no terminal's sequence, and the cap bounds
  // how long a caller can hold one read of a key.
  static constexpr std::size_t kMaxBytes = 64;

  // What the byte just fed did.
  enum class Step {
    Pending,   // the sequence goes on: feed the next byte
    Complete,  // a whole sequence: its parts below
    Ordinary,  // the byte is no part of a sequence; what came before it is dropped
    Overlong,  // kMaxBytes taken without a final byte: the sequence is dropped
  };
  // How far an unfinished sequence came.
  enum class Stage {
    Idle,        // nothing fed since the last result
    Escape,      // ESC alone
    Introducer,  // ESC and its introducer, nothing after them
    Body,        // parameter or intermediate bytes after the introducer, or a DCS's text
  };
  enum class Kind {
    Csi,            // ESC [ ...
    Ss3,            // ESC O ...
    LinuxFunction,  // ESC [ [ letter
    Dcs,            // ESC P ..., a final byte, a text, ESC \ (the string terminator)
  };

  // Feeds the next byte; after a result the next byte starts afresh.  An
  // ESC inside a sequence drops what came before it and starts a new one,
  // as a terminal's own parser does.
  Step Feed(std::uint8_t byte);
  Stage CurrentStage() const;

  // The parts of the last complete sequence.
  Kind SequenceKind() const { return kind_; }
  std::string_view Parameters() const { return Bytes(0, parameterCount_); }
  std::string_view Intermediates() const { return Bytes(parameterCount_, dataStart_); }
  std::uint8_t Final() const { return final_; }
  // A DCS's text, between its final byte and ESC \ (empty for the others).
  std::string_view Data() const { return Bytes(dataStart_, stored_); }
  // False when a parameter byte came after an intermediate byte (ECMA-48
  // allows none there), or anything but the letter after ESC [ [: the
  // sequence ended where it should, but what it holds names nothing.
  bool WellFormed() const { return wellFormed_; }

 private:
  enum class State {
    Idle,
    Escape,
    Parameters,
    Intermediates,
    Malformed,
    LinuxFunction,
    StringData,    // a DCS's text
    StringEscape,  // an ESC in a DCS's text: the terminator, or a new sequence
  };

  Step Begin(std::uint8_t byte);
  Step AfterEscape(std::uint8_t byte);
  Step InBody(std::uint8_t byte);
  Step InString(std::uint8_t byte);
  Step Finish(std::uint8_t finalByte);
  void Restart();
  void Store(std::uint8_t byte);
  std::string_view Bytes(std::size_t from, std::size_t to) const {
    return {reinterpret_cast<const char*>(bytes_.data()) + from, to - from};
  }

  State state_ = State::Idle;
  Kind kind_ = Kind::Csi;
  std::size_t taken_ = 0;  // bytes fed since Idle, against kMaxBytes
  std::size_t stored_ = 0;
  std::size_t parameterCount_ = 0;
  std::size_t dataStart_ = 0;  // where the intermediates end (and a DCS's text begins)
  std::uint8_t final_ = 0;
  bool wellFormed_ = true;
  std::array<std::uint8_t, kMaxBytes> bytes_{};
};
