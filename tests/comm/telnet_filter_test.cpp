#include "comm/telnet_filter.h"
#include "support/bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using telnet::ReceiveFilter;

struct Filtered {
  std::string data;
  std::string answers;
};

// Runs the filter over `wire` cut into pieces at the given offsets.
Filtered FilterPieces(const std::string& wire, const std::vector<std::size_t>& cuts = {}) {
  ReceiveFilter filter;
  Filtered out;
  std::size_t from = 0;
  std::vector<std::size_t> ends = cuts;
  ends.push_back(wire.size());
  for (std::size_t to : ends) {
    std::vector<std::uint8_t> piece(wire.begin() + static_cast<long>(from),
                                    wire.begin() + static_cast<long>(to));
    std::vector<std::uint8_t> data(piece.size() + 1);
    const std::size_t n = filter.Feed(piece.data(), piece.size(), data.data(), out.answers);
    out.data.append(reinterpret_cast<const char*>(data.data()), n);
    from = to;
  }
  return out;
}

struct FilterCase {
  const char* name;
  std::string wire;
  std::string data;
  std::string answers;
};

// A fresh filter, as on a line where the door has offered nothing yet:
// every option is off.
const std::vector<FilterCase>& FilterCases() {
  static const std::vector<FilterCase> cases = {
      {"plain bytes pass", "Hello\t!", "Hello\t!", ""},
      // Enter, as clients send it: CR NUL (inetutils telnet, plink) and
      // CR LF (busybox) are one CR.
      {"CR NUL is CR", "a\r" + B({0}) + "b", "a\rb", ""},
      {"CR LF is CR", "a\r\nb", "a\rb", ""},
      {"Enter twice", "\r\n\r" + B({0}), "\r\r", ""},
      {"a lone LF stays", "a\nb\n", "a\nb\n", ""},
      {"a LF after CR LF stays", "\r\n\n", "\r\n", ""},
      {"a NUL after CR NUL stays", "\r" + B({0, 0}), "\r" + B({0}), ""},
      {"CR CR LF: the LF goes with the second CR", "\r\r\n", "\r\r", ""},
      {"a data byte between CR and LF", "\r" + B({255, 255}) + "\n", "\r" + B({255}) + "\n", ""},
      {"a command between CR and LF is no data", "\r" + B({255, 241}) + "\n", "\r", ""},
      {"IAC IAC is one 255", B({'a', 255, 255, 'b'}), B({'a', 255, 'b'}), ""},
      {"DO ECHO answered WILL", B({255, 253, 1}), "", B({255, 251, 1})},
      {"DO BINARY answered WILL", B({255, 253, 0}), "", B({255, 251, 0})},
      {"DO SGA answered WILL", B({255, 253, 3}), "", B({255, 251, 3})},
      {"DONT of an option that is off: no answer", B({255, 254, 1}), "", ""},
      {"DO NAWS refused with WONT", B({255, 253, 31}), "", B({255, 252, 31})},
      {"DONT NAWS: no answer", B({255, 254, 31}), "", ""},
      {"DO ECHO twice: the second is in force already", B({255, 253, 1, 255, 253, 1}), "",
       B({255, 251, 1})},
      {"DO NAWS twice: refused each time", B({255, 253, 31, 255, 253, 31}), "",
       B({255, 252, 31, 255, 252, 31})},
      {"DO then DONT: on, then off again", B({255, 253, 0, 255, 254, 0}), "",
       B({255, 251, 0, 255, 252, 0})},
      {"WILL x vanishes with its option", B({'a', 255, 251, 24, 'b'}), "ab", ""},
      {"WONT x vanishes with its option", B({255, 252, '9', 'c'}), "c", ""},
      {"WILL 255 takes only its option", B({255, 251, 255, 'd'}), "d", ""},
      {"other command dropped with IAC", B({'x', 255, 241, 'y'}), "xy", ""},
      {"DO with option 255", B({255, 253, 255, 'k'}), "k", B({255, 252, 255})},
      {"IAC at the very end waits", B({'z', 255}), "z", ""},
      {"two requests in a row", B({255, 253, 1, 255, 253, 0, 'q'}), "q",
       B({255, 251, 1, 255, 251, 0})},
      {"window-size report vanishes whole", B({'<', 255, 250, 31, 0, '9', 0, 25, 255, 240, '>'}),
       "<>", ""},
      {"255 inside a subnegotiation", B({255, 250, 24, 255, 255, '1', 255, 240, 'e'}), "e", ""},
      {"command ends a subnegotiation without SE", B({255, 250, 24, '2', 255, 253, 1, 'f'}), "f",
       B({255, 251, 1})},
      {"a long body hides its keys up to SE",
       B({255, 250, 31}) + std::string(600, '\0') + "9" + B({255, 240}) + "ok", "ok", ""},
      {"a long body without SE ends at the next command",
       B({255, 250, 24}) + std::string(2000, 'x') + B({255, 253, 1}) + "k", "k", B({255, 251, 1})},
  };
  return cases;
}

TEST(TelnetReceiveFilter, ByteTable) {
  for (const FilterCase& c : FilterCases()) {
    const Filtered got = FilterPieces(c.wire);
    EXPECT_EQ(got.data, c.data) << c.name;
    EXPECT_EQ(got.answers, c.answers) << c.name;
  }
}

// A sequence split between two receives counts as if it came in one piece.
TEST(TelnetReceiveFilter, EverySplitPointGivesTheUnsplitResult) {
  for (const FilterCase& c : FilterCases()) {
    for (std::size_t cut = 0; cut <= c.wire.size(); ++cut) {
      const Filtered got = FilterPieces(c.wire, {cut});
      EXPECT_EQ(got.data, c.data) << c.name << " cut at " << cut;
      EXPECT_EQ(got.answers, c.answers) << c.name << " cut at " << cut;
    }
  }
}

TEST(TelnetReceiveFilter, OneByteAtATimeGivesTheUnsplitResult) {
  std::string wire;
  for (const FilterCase& c : FilterCases()) wire += c.wire + "|";
  std::vector<std::size_t> cuts;
  for (std::size_t i = 1; i < wire.size(); ++i) cuts.push_back(i);
  const Filtered whole = FilterPieces(wire);
  const Filtered bytewise = FilterPieces(wire, cuts);
  EXPECT_EQ(bytewise.data, whole.data);
  EXPECT_EQ(bytewise.answers, whole.answers);
  EXPECT_NE(whole.data.find("Hello"), std::string::npos);
}

TEST(TelnetReceiveFilter, FiltersInPlace) {
  std::string wire = B({'a', 255, 255, 255, 253, 1, 'b', 255, 251, 24, 'c', 255, 255});
  std::vector<std::uint8_t> block(wire.begin(), wire.end());
  ReceiveFilter filter;
  std::string answers;
  const std::size_t n = filter.Feed(block.data(), block.size(), block.data(), answers);
  EXPECT_EQ(std::string(block.begin(), block.begin() + static_cast<long>(n)),
            B({'a', 255, 'b', 'c', 255}));
  EXPECT_EQ(answers, B({255, 251, 1}));
}

TEST(TelnetReceiveFilter, AnnouncesEchoBinaryAndSuppressGoAheadInThatOrder) {
  ReceiveFilter filter;
  std::string out;
  filter.Announce(out);
  EXPECT_EQ(out, B({255, 251, 1, 255, 251, 0, 255, 251, 3}));
  for (int option : {1, 0, 3}) {
    EXPECT_EQ(filter.Options().State(static_cast<std::uint8_t>(option)),
              telnet::OptionState::WantYes)
        << option;
  }
}

TEST(TelnetReceiveFilter, ResetForgetsAHalfSequenceACrAndEveryOption) {
  ReceiveFilter filter;
  std::string answers;
  std::uint8_t first[] = {255, 253, 1, 255};
  std::uint8_t out[4];
  filter.Feed(first, sizeof first, out, answers);
  ASSERT_EQ(filter.Options().State(1), telnet::OptionState::Yes);
  filter.Reset();
  EXPECT_EQ(filter.Options().State(1), telnet::OptionState::No);
  std::uint8_t second[] = {'A'};
  ASSERT_EQ(filter.Feed(second, 1, out, answers), 1u);
  EXPECT_EQ(out[0], 'A');
  // A CR at the end of the old line does not take the new line's LF.
  std::uint8_t cr[] = {'\r'};
  filter.Feed(cr, 1, out, answers);
  filter.Reset();
  std::uint8_t lf[] = {'\n'};
  ASSERT_EQ(filter.Feed(lf, 1, out, answers), 1u);
  EXPECT_EQ(out[0], '\n');
}

// The door asks the client about its terminal: the client's side played
// as `wire` (after `before`, which came before the door asked), fed whole
// and cut at every offset.
struct AskCase {
  const char* name;
  std::string wire;
  std::string answers;  // what the door sends once it has asked, DO and DONT included
  TerminalTold::Answer terminalType;
  std::vector<std::string> names;
  TerminalTold::Answer windowSize;
  int columns = 0;
  int rows = 0;
  std::string before{};
  std::string data{};  // keys that came through
};

std::string Name(const std::string& name) { return B({255, 250, 24, 0}) + name + B({255, 240}); }
const std::string kAskNames = B({255, 253, 24});
const std::string kAskSize = B({255, 253, 31});
const std::string kSend = B({255, 250, 24, 1, 255, 240});

TEST(TelnetReceiveFilter, AskingAboutTheCallersTerminal) {
  using A = TerminalTold::Answer;
  const std::string naws = B({255, 250, 31, 0, 80, 0, 25, 255, 240});
  const std::vector<AskCase> cases = {
      {"a client that refuses both",
       B({255, 252, 24, 255, 252, 31}),
       kAskNames + kAskSize,
       A::Refused,
       {},
       A::Refused},
      {"a silent client", "", kAskNames + kAskSize, A::Waiting, {}, A::Waiting},
      {"names until one comes again, and the window",
       B({255, 251, 24, 255, 251, 31}) + naws + Name("XTERM-256COLOR") + Name("XTERM") +
           Name("xterm-256color"),
       kAskNames + kAskSize + kSend + kSend + kSend,
       A::Told,
       {"XTERM-256COLOR", "XTERM"},
       A::Told,
       80,
       25},
      {"at most eight names",
       B({255, 251, 24}) + Name("A") + Name("B") + Name("C") + Name("D") + Name("E") + Name("F") +
           Name("G") + Name("H") + Name("I"),
       kAskNames + kAskSize + kSend + kSend + kSend + kSend + kSend + kSend + kSend + kSend,
       A::Told,
       {"A", "B", "C", "D", "E", "F", "G", "H"},
       A::Waiting},
      {"options offered before the door asked",
       Name("PUTTY") + Name("PUTTY") + naws,
       kAskNames + kSend + kAskSize + kSend,
       A::Told,
       {"PUTTY"},
       A::Told,
       80,
       25,
       B({255, 251, 24, 255, 251, 31})},
      {"a window of 255 columns (IAC IAC in the body)",
       B({255, 251, 31, 255, 250, 31, 0, 255, 255, 0, 40, 255, 240}),
       kAskNames + kAskSize,
       A::Waiting,
       {},
       A::Told,
       255,
       40},
      {"a window report of the wrong length",
       B({255, 251, 31, 255, 250, 31, 0, 80, 0, 255, 240}),
       kAskNames + kAskSize,
       A::Waiting,
       {},
       A::Waiting},
      {"a name of 300 characters is cut to 40",
       B({255, 251, 24}) + Name(std::string(300, 'N')) + Name(std::string(40, 'N')),
       kAskNames + kAskSize + kSend + kSend,
       A::Told,
       {std::string(40, 'N')},
       A::Waiting},
      {"keys around the answers still come through",
       "a" + B({255, 251, 24}) + "b" + Name("VT100") + "c" + Name("VT100") + "d",
       kAskNames + kAskSize + kSend + kSend,
       A::Told,
       {"VT100"},
       A::Waiting,
       0,
       0,
       "",
       "abcd"},
      {"another option's body is still dropped",
       B({255, 250, 32, '3', '8', 255, 240}) + "k",
       kAskNames + kAskSize,
       A::Waiting,
       {},
       A::Waiting,
       0,
       0,
       "",
       "k"},
      {"a refusal part of the way through the names",
       B({255, 251, 24}) + Name("ANSI") + B({255, 252, 24}),
       kAskNames + kAskSize + kSend + kSend + B({255, 254, 24}),
       A::Told,
       {"ANSI"},
       A::Waiting},
  };
  for (const AskCase& c : cases) {
    for (std::size_t cut = 0; cut <= c.wire.size(); ++cut) {
      ReceiveFilter filter;
      std::string answers;
      std::vector<std::uint8_t> out(c.before.size() + c.wire.size() + 1);
      const auto feed = [&](const std::string& bytes) {
        return filter.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                           out.data(), answers);
      };
      ASSERT_EQ(feed(c.before), 0u) << c.name;
      ASSERT_EQ(answers, "") << c.name << ": an offer is not answered before the door asks";
      filter.AskTerminal(answers);
      std::string data;
      for (const std::string& piece : {c.wire.substr(0, cut), c.wire.substr(cut)}) {
        const std::size_t n = feed(piece);
        data.append(reinterpret_cast<const char*>(out.data()), n);
      }
      const TerminalTold& told = filter.Told();
      const std::string at = std::string(c.name) + " cut at " + std::to_string(cut);
      EXPECT_EQ(data, c.data) << at;
      EXPECT_EQ(answers, c.answers) << at;
      EXPECT_EQ(told.terminalType, c.terminalType) << at;
      EXPECT_EQ(std::vector<std::string>(told.names.begin(),
                                         told.names.begin() + static_cast<long>(told.nameCount)),
                c.names)
          << at;
      EXPECT_EQ(told.windowSize, c.windowSize) << at;
      EXPECT_EQ(told.columns, c.columns) << at;
      EXPECT_EQ(told.rows, c.rows) << at;
    }
  }
}

// The door turns both options off when it has asked, and from then on the
// bodies are dropped again; asking once more starts afresh.
TEST(TelnetReceiveFilter, AskingEndsWithBothOptionsOff) {
  ReceiveFilter filter;
  std::string answers;
  std::uint8_t out[64];
  const auto feed = [&](const std::string& bytes) {
    return filter.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out,
                       answers);
  };
  filter.AskTerminal(answers);
  feed(B({255, 251, 24, 255, 251, 31}) + Name("VT100") + Name("VT100"));
  ASSERT_EQ(filter.Told().terminalType, TerminalTold::Answer::Told);
  answers.clear();
  filter.EndAsking(answers);
  EXPECT_EQ(answers, B({255, 254, 24, 255, 254, 31}));
  answers.clear();
  EXPECT_EQ(feed(B({255, 252, 24, 255, 252, 31}) + Name("LATE") + "x"), 1u);
  EXPECT_EQ(answers, "");  // the WONTs acknowledge the DONTs
  EXPECT_EQ(filter.PeerOptions().State(24), telnet::OptionState::No);
  EXPECT_EQ(filter.Told().nameCount, 1u);
  // A client that offers again meanwhile is not answered.
  EXPECT_EQ(feed(B({255, 251, 31})), 0u);
  EXPECT_EQ(answers, "");
  filter.AskTerminal(answers);
  EXPECT_EQ(answers, kAskNames + kAskSize);
  EXPECT_EQ(filter.Told().terminalType, TerminalTold::Answer::Waiting);
  EXPECT_EQ(filter.Told().nameCount, 0u);
  EXPECT_EQ(filter.PeerOptions().State(31), telnet::OptionState::Yes);
}

struct EscapeCase {
  const char* name;
  std::string in;
  std::size_t room;
  std::string out;
  std::size_t consumed;
};

TEST(TelnetEscape, ByteTable) {
  const std::vector<EscapeCase> cases = {
      {"plain", "abc", 10, "abc", 3},
      {"255 doubled", B({'A', 255, 'B'}), 10, B({'A', 255, 255, 'B'}), 3},
      {"room ends inside a 255: it waits", B({'A', 255, 'B'}), 2, "A", 1},
      {"room exactly fits the pair", B({'A', 255, 'B'}), 3, B({'A', 255, 255}), 2},
      {"room cuts plain bytes", "abcdef", 4, "abcd", 4},
      {"no room", "abc", 0, "", 0},
      {"all 255", B({255, 255}), 4, B({255, 255, 255, 255}), 2},
      {"empty", "", 5, "", 0},
  };
  for (const EscapeCase& c : cases) {
    std::vector<std::uint8_t> out(c.room + 1, 0xEE);
    std::size_t consumed = 99;
    const std::size_t n = telnet::EscapeOutgoing(reinterpret_cast<const std::uint8_t*>(c.in.data()),
                                                 c.in.size(), out.data(), c.room, &consumed);
    EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(n)), c.out) << c.name;
    EXPECT_EQ(consumed, c.consumed) << c.name;
    EXPECT_EQ(out[c.room], 0xEE) << c.name << ": wrote past the room";
  }
}

// Escaping long streams, with few or many 255s, into rooms of every size
// gives what doubling a byte at a time gives, and stops where it would.
TEST(TelnetEscape, LongStreamsAsAByteAtATime) {
  std::mt19937 random(5);
  for (const int every : {0, 500, 27, 8, 2, 1}) {
    std::vector<std::uint8_t> in(3000);
    for (std::uint8_t& b : in) {
      b = static_cast<std::uint8_t>(random() % 255);
      if (every > 0 && random() % static_cast<unsigned>(every) == 0) b = 255;
    }
    for (const std::size_t room : {1u, 2u, 63u, 64u, 65u, 100u, 1000u, 4000u, 7000u}) {
      std::vector<std::uint8_t> expected;
      std::size_t expectedTaken = 0;
      for (; expectedTaken < in.size(); ++expectedTaken) {
        const std::size_t width = in[expectedTaken] == 255 ? 2 : 1;
        if (expected.size() + width > room) break;
        expected.insert(expected.end(), width, in[expectedTaken]);
      }
      std::vector<std::uint8_t> out(room + 1, 0xEE);
      std::size_t taken = 0;
      const std::size_t n = telnet::EscapeOutgoing(in.data(), in.size(), out.data(), room, &taken);
      EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + static_cast<long>(n)),
                expected)
          << "255 every " << every << ", room " << room;
      EXPECT_EQ(taken, expectedTaken) << "255 every " << every << ", room " << room;
      EXPECT_EQ(out[room], 0xEE) << "wrote past the room";
    }
  }
}

TEST(TelnetEscape, AFullQueueOfAll255FitsTheStagingBlockInTwoPasses) {
  const std::vector<std::uint8_t> queue(32768, 255);
  std::vector<std::uint8_t> staging(65521);
  std::size_t consumed = 0;
  const std::size_t n =
      telnet::EscapeOutgoing(queue.data(), queue.size(), staging.data(), staging.size(), &consumed);
  EXPECT_EQ(consumed, 32760u);
  EXPECT_EQ(n, 65520u);
}

}  // namespace
