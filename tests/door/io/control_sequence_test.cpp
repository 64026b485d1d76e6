// The control-sequence recogniser as a table: bytes in, where the sequence
// ended and what it held.
#include "door/io/control_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Kind = ControlSequence::Kind;
using Stage = ControlSequence::Stage;
using Step = ControlSequence::Step;

const std::string kEsc = "\x1b";

struct Case {
  const char* name;
  std::string bytes;  // every byte but the last gives Pending
  Step last;
  Kind kind = Kind::Csi;
  std::string parameters{};
  std::string intermediates{};
  char final = 0;
  bool wellFormed = true;
  std::string data{};
};

TEST(ControlSequence, Table) {
  const Case cases[] = {
      {"cursor up", kEsc + "[A", Step::Complete, Kind::Csi, "", "", 'A'},
      {"ctrl+up", kEsc + "[1;5A", Step::Complete, Kind::Csi, "1;5", "", 'A'},
      {"F6", kEsc + "[17~", Step::Complete, Kind::Csi, "17", "", '~'},
      {"F1 (SS3)", kEsc + "OP", Step::Complete, Kind::Ss3, "", "", 'P'},
      {"ctrl+F1 (SS3 with a parameter)", kEsc + "O5P", Step::Complete, Kind::Ss3, "5", "", 'P'},
      {"F1 (Linux console)", kEsc + "[[A", Step::Complete, Kind::LinuxFunction, "", "", 'A'},
      {"cursor position report", kEsc + "[24;80R", Step::Complete, Kind::Csi, "24;80", "", 'R'},
      {"device attributes", kEsc + "[?1;2c", Step::Complete, Kind::Csi, "?1;2", "", 'c'},
      {"secondary device attributes", kEsc + "[>0;95;0c", Step::Complete, Kind::Csi, ">0;95;0", "",
       'c'},
      {"an intermediate byte", kEsc + "[2 q", Step::Complete, Kind::Csi, "2", " ", 'q'},
      {"a parameter after an intermediate", kEsc + "[ 1q", Step::Complete, Kind::Csi, "", " ", 'q',
       false},
      {"a parameter in a Linux key", kEsc + "[[1A", Step::Complete, Kind::LinuxFunction, "", "",
       'A', false},
      {"ESC ESC starts again", kEsc + kEsc + "[B", Step::Complete, Kind::Csi, "", "", 'B'},
      {"ESC inside starts again", kEsc + "[12" + kEsc + "OQ", Step::Complete, Kind::Ss3, "", "",
       'Q'},
      {"a terminal's name (DCS)", kEsc + "P>|xterm(379)" + kEsc + "\\", Step::Complete, Kind::Dcs,
       ">", "", '|', true, "xterm(379)"},
      {"a DCS with an intermediate", kEsc + "P1$r0m" + kEsc + "\\", Step::Complete, Kind::Dcs, "1",
       "$", 'r', true, "0m"},
      {"a DCS's text in UTF-8", kEsc + "P>|\xc3\xa9" + kEsc + "\\", Step::Complete, Kind::Dcs, ">",
       "", '|', true, "\xc3\xa9"},
      {"ESC in a DCS's text starts again", kEsc + "P>|tm" + kEsc + "[A", Step::Complete, Kind::Csi,
       "", "", 'A'},
      {"a control in a DCS's text", kEsc + "P>|tm\r", Step::Ordinary},
      {"a DCS without its terminator",
       kEsc + "P>|" + std::string(ControlSequence::kMaxBytes - 4, 'x'), Step::Overlong},
      {"a plain byte", "x", Step::Ordinary},
      {"ESC and a character", kEsc + "x", Step::Ordinary},
      {"ESC and a control", kEsc + "\r", Step::Ordinary},
      {"a control inside", kEsc + "[1\r", Step::Ordinary},
      {"DEL inside", kEsc + "[1\x7f", Step::Ordinary},
      {"a high byte inside", kEsc + "O\xb3", Step::Ordinary},
      {"the longest sequence", kEsc + "[" + std::string(ControlSequence::kMaxBytes - 3, '9') + "m",
       Step::Complete, Kind::Csi, std::string(ControlSequence::kMaxBytes - 3, '9'), "", 'm'},
      {"one byte more", kEsc + "[" + std::string(ControlSequence::kMaxBytes - 2, '9'),
       Step::Overlong},
      {"ESCs count against the cap", std::string(ControlSequence::kMaxBytes, '\x1b'),
       Step::Overlong},
  };
  for (const Case& c : cases) {
    ControlSequence seq;
    Step step = Step::Pending;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      step = seq.Feed(static_cast<std::uint8_t>(c.bytes[i]));
      if (i + 1 < c.bytes.size()) { ASSERT_EQ(step, Step::Pending) << c.name << " at byte " << i; }
    }
    EXPECT_EQ(step, c.last) << c.name;
    EXPECT_EQ(seq.CurrentStage(), Stage::Idle) << c.name;
    if (c.last != Step::Complete) continue;
    EXPECT_EQ(seq.SequenceKind(), c.kind) << c.name;
    EXPECT_EQ(seq.Parameters(), c.parameters) << c.name;
    EXPECT_EQ(seq.Intermediates(), c.intermediates) << c.name;
    EXPECT_EQ(seq.Final(), static_cast<std::uint8_t>(c.final)) << c.name;
    EXPECT_EQ(seq.WellFormed(), c.wellFormed) << c.name;
    EXPECT_EQ(seq.Data(), c.data) << c.name;
  }
}

// How far an unfinished sequence came, which decides what it stands for
// when nothing more arrives.
TEST(ControlSequence, StageOfAnUnfinishedSequence) {
  ControlSequence seq;
  EXPECT_EQ(seq.CurrentStage(), Stage::Idle);
  const std::vector<std::pair<char, Stage>> steps = {
      {'\x1b', Stage::Escape}, {'\x1b', Stage::Escape}, {'[', Stage::Introducer},
      {'1', Stage::Body},      {'\x1b', Stage::Escape}, {'O', Stage::Introducer},
      {'2', Stage::Body},      {'P', Stage::Idle},
  };
  for (const auto& [byte, stage] : steps) {
    seq.Feed(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(seq.CurrentStage(), stage) << "after " << static_cast<int>(byte);
  }
  // After a result the next byte starts afresh.
  EXPECT_EQ(seq.Feed('x'), Step::Ordinary);
  EXPECT_EQ(seq.Feed('\x1b'), Step::Pending);
  EXPECT_EQ(seq.Feed('['), Step::Pending);
  EXPECT_EQ(seq.Feed('D'), Step::Complete);
  EXPECT_EQ(seq.Parameters(), "");
}

}  // namespace
