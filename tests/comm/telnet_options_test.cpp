// Both sides of the telnet options: every state of RFC 1143's Q method
// (with the queue bit) against every event, one row each, for the door's
// own options and for the peer's; and the brake that holds an option which
// moves too often, on a clock the test moves.
#include "comm/telnet_options.h"
#include "support/bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using telnet::LocalOptions;
using telnet::OptionState;
using telnet::RemoteOptions;

constexpr std::uint8_t kEcho = 1;
constexpr std::uint8_t kNaws = 31;  // window size: never offered

enum class Start { No, Yes, WantNo, WantNoQueued, WantYes, WantYesQueued };
enum class Event { Enable, Disable, Do, Dont };

// Brings a fresh table to `start` for `option` through its own operations.
void Reach(LocalOptions& t, std::uint8_t option, Start start) {
  std::string ignored;
  switch (start) {
    case Start::No: break;
    case Start::Yes:
      t.Enable(option, ignored);
      t.ReceivedDo(option, ignored);
      break;
    case Start::WantNo:
    case Start::WantNoQueued:
      t.Enable(option, ignored);
      t.ReceivedDo(option, ignored);
      t.Disable(option, ignored);
      if (start == Start::WantNoQueued) t.Enable(option, ignored);
      break;
    case Start::WantYes:
    case Start::WantYesQueued:
      t.Enable(option, ignored);
      if (start == Start::WantYesQueued) t.Disable(option, ignored);
      break;
  }
}

struct Row {
  Start start;
  Event event;
  OptionState state;  // afterwards
  bool queued;        // afterwards
  std::string sent;
  std::uint8_t option = kEcho;
};

TEST(TelnetLocalOptions, EveryStateAgainstEveryEvent) {
  const std::string will = B({255, 251, kEcho});
  const std::string wont = B({255, 252, kEcho});
  using S = OptionState;
  const std::vector<Row> rows = {
      {Start::No, Event::Enable, S::WantYes, false, will},
      {Start::No, Event::Disable, S::No, false, ""},
      {Start::No, Event::Do, S::Yes, false, will},
      {Start::No, Event::Dont, S::No, false, ""},
      {Start::No, Event::Do, S::No, false, B({255, 252, kNaws}), kNaws},  // refused
      {Start::No, Event::Dont, S::No, false, "", kNaws},
      {Start::Yes, Event::Enable, S::Yes, false, ""},
      {Start::Yes, Event::Disable, S::WantNo, false, wont},
      {Start::Yes, Event::Do, S::Yes, false, ""},  // in force: never acknowledged
      {Start::Yes, Event::Dont, S::No, false, wont},
      {Start::WantNo, Event::Enable, S::WantNo, true, ""},
      {Start::WantNo, Event::Disable, S::WantNo, false, ""},
      {Start::WantNo, Event::Do, S::No, false, ""},  // the peer's error, settled as off
      {Start::WantNo, Event::Dont, S::No, false, ""},
      {Start::WantNoQueued, Event::Enable, S::WantNo, true, ""},
      {Start::WantNoQueued, Event::Disable, S::WantNo, false, ""},
      {Start::WantNoQueued, Event::Do, S::Yes, false, ""},
      {Start::WantNoQueued, Event::Dont, S::WantYes, false, will},
      {Start::WantYes, Event::Enable, S::WantYes, false, ""},
      {Start::WantYes, Event::Disable, S::WantYes, true, ""},
      {Start::WantYes, Event::Do, S::Yes, false, ""},   // the acknowledgement
      {Start::WantYes, Event::Dont, S::No, false, ""},  // a refusal, honoured
      {Start::WantYesQueued, Event::Enable, S::WantYes, false, ""},
      {Start::WantYesQueued, Event::Disable, S::WantYes, true, ""},
      {Start::WantYesQueued, Event::Do, S::WantNo, false, wont},
      {Start::WantYesQueued, Event::Dont, S::No, false, ""},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    LocalOptions t{kEcho};
    Reach(t, r.option, r.start);
    std::string sent;
    switch (r.event) {
      case Event::Enable: t.Enable(r.option, sent); break;
      case Event::Disable: t.Disable(r.option, sent); break;
      case Event::Do: t.ReceivedDo(r.option, sent); break;
      case Event::Dont: t.ReceivedDont(r.option, sent); break;
    }
    EXPECT_EQ(t.State(r.option), r.state) << "row " << i;
    EXPECT_EQ(t.Queued(r.option), r.queued) << "row " << i;
    EXPECT_EQ(sent, r.sent) << "row " << i;
  }
}

constexpr std::uint8_t kTtype = 24;

enum class PeerStart { No, Offered, Yes, WantNo, WantNoQueued, WantYes, WantYesQueued };
enum class PeerEvent { Enable, Disable, Will, Wont };

// Brings a fresh table of the peer's options to `start` through its own
// operations.
void Reach(RemoteOptions& t, PeerStart start) {
  std::string ignored;
  switch (start) {
    case PeerStart::No: break;
    case PeerStart::Offered: t.ReceivedWill(kTtype, ignored); break;
    case PeerStart::Yes:
      t.Enable(kTtype, ignored);
      t.ReceivedWill(kTtype, ignored);
      break;
    case PeerStart::WantNo:
    case PeerStart::WantNoQueued:
      Reach(t, PeerStart::Yes);
      t.Disable(kTtype, ignored);
      if (start == PeerStart::WantNoQueued) t.Enable(kTtype, ignored);
      break;
    case PeerStart::WantYes:
    case PeerStart::WantYesQueued:
      t.Enable(kTtype, ignored);
      if (start == PeerStart::WantYesQueued) t.Disable(kTtype, ignored);
      break;
  }
}

TEST(TelnetRemoteOptions, EveryStateAgainstEveryEvent) {
  const std::string doIt = B({255, 253, kTtype});
  const std::string dont = B({255, 254, kTtype});
  using S = OptionState;
  struct PeerRow {
    PeerStart start;
    PeerEvent event;
    OptionState state;  // afterwards
    bool queued;
    bool offered;
    std::string sent;
  };
  const std::vector<PeerRow> rows = {
      {PeerStart::No, PeerEvent::Enable, S::WantYes, false, false, doIt},
      {PeerStart::No, PeerEvent::Disable, S::No, false, false, ""},
      {PeerStart::No, PeerEvent::Will, S::No, false, true, ""},  // not asked for: no answer
      {PeerStart::No, PeerEvent::Wont, S::No, false, false, ""},
      {PeerStart::Offered, PeerEvent::Enable, S::Yes, false, false, doIt},  // the awaited DO
      {PeerStart::Offered, PeerEvent::Disable, S::No, false, false, ""},
      {PeerStart::Offered, PeerEvent::Will, S::No, false, true, ""},
      {PeerStart::Offered, PeerEvent::Wont, S::No, false, false, ""},  // offer withdrawn
      {PeerStart::Yes, PeerEvent::Enable, S::Yes, false, false, ""},
      {PeerStart::Yes, PeerEvent::Disable, S::WantNo, false, false, dont},
      {PeerStart::Yes, PeerEvent::Will, S::Yes, false, false, ""},  // in force: never acknowledged
      {PeerStart::Yes, PeerEvent::Wont, S::No, false, false, dont},
      {PeerStart::WantNo, PeerEvent::Enable, S::WantNo, true, false, ""},
      {PeerStart::WantNo, PeerEvent::Disable, S::WantNo, false, false, ""},
      {PeerStart::WantNo, PeerEvent::Will, S::No, false, false, ""},  // the peer's error
      {PeerStart::WantNo, PeerEvent::Wont, S::No, false, false, ""},
      {PeerStart::WantNoQueued, PeerEvent::Enable, S::WantNo, true, false, ""},
      {PeerStart::WantNoQueued, PeerEvent::Disable, S::WantNo, false, false, ""},
      {PeerStart::WantNoQueued, PeerEvent::Will, S::Yes, false, false, ""},
      {PeerStart::WantNoQueued, PeerEvent::Wont, S::WantYes, false, false, doIt},
      {PeerStart::WantYes, PeerEvent::Enable, S::WantYes, false, false, ""},
      {PeerStart::WantYes, PeerEvent::Disable, S::WantYes, true, false, ""},
      {PeerStart::WantYes, PeerEvent::Will, S::Yes, false, false, ""},  // the acknowledgement
      {PeerStart::WantYes, PeerEvent::Wont, S::No, false, false, ""},   // a refusal, honoured
      {PeerStart::WantYesQueued, PeerEvent::Enable, S::WantYes, false, false, ""},
      {PeerStart::WantYesQueued, PeerEvent::Disable, S::WantYes, true, false, ""},
      {PeerStart::WantYesQueued, PeerEvent::Will, S::WantNo, false, false, dont},
      {PeerStart::WantYesQueued, PeerEvent::Wont, S::No, false, false, ""},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const PeerRow& r = rows[i];
    RemoteOptions t;
    Reach(t, r.start);
    std::string sent;
    switch (r.event) {
      case PeerEvent::Enable: t.Enable(kTtype, sent); break;
      case PeerEvent::Disable: t.Disable(kTtype, sent); break;
      case PeerEvent::Will: t.ReceivedWill(kTtype, sent); break;
      case PeerEvent::Wont: t.ReceivedWont(kTtype, sent); break;
    }
    EXPECT_EQ(t.State(kTtype), r.state) << "row " << i;
    EXPECT_EQ(t.Queued(kTtype), r.queued) << "row " << i;
    EXPECT_EQ(t.Offered(kTtype), r.offered) << "row " << i;
    EXPECT_EQ(sent, r.sent) << "row " << i;
  }
}

}  // namespace

namespace {

std::int64_t g_testNowMs = 0;
std::int64_t TestNow() { return g_testNowMs; }

class TelnetOptionBrake : public ::testing::Test {
 protected:
  void SetUp() override {
    g_testNowMs = 0;
    telnet::SetBrakeClockForTest(TestNow);
  }
  void TearDown() override { telnet::SetBrakeClockForTest(nullptr); }
};

// One request: `verb` 'D' (DO) or 'N' (DONT) for `option`, `afterMs` after
// the one before.
struct Request {
  char verb;
  std::uint8_t option = kEcho;
  std::int64_t afterMs = 0;
};

std::vector<Request> Times(int n, const std::vector<Request>& pattern) {
  std::vector<Request> out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), pattern.begin(), pattern.end());
  return out;
}

std::vector<Request> operator+(std::vector<Request> a, const std::vector<Request>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(TelnetOptionBrake, HoldsAnOptionThatMovesTooOftenAndOnlyThatOne) {
  constexpr std::uint8_t kBinary = 0;
  struct Case {
    const char* name;
    std::vector<Request> requests;
    std::size_t answers;  // commands sent back
    bool held;            // echo, afterwards
    std::uint32_t ignored;
    OptionState state;  // echo, afterwards
  };
  const Case cases[] = {
      // Echo on; the peer turns it off and on as fast as it hears back.
      {"a loop is held after its eighth move, echo as it was", Times(10, {{'N'}, {'D'}}), 8, true,
       6, OptionState::Yes},
      {"eight moves in a second are all answered", Times(4, {{'N'}, {'D'}}), 8, false, 0,
       OptionState::Yes},
      {"moves spread out are answered for ever", Times(40, {{'N', kEcho, 130}, {'D', kEcho, 130}}),
       80, false, 0, OptionState::Yes},
      {"a new window after a second", Times(4, {{'N'}, {'D'}}) + Times(1, {{'N', kEcho, 1000}}), 9,
       false, 0, OptionState::No},
      {"confirmations are no moves", Times(50, {{'D'}}), 0, false, 0, OptionState::Yes},
      {"a refusal asked for again and again", Times(12, {{'D', kNaws}}), 8, false, 4,
       OptionState::Yes},
      {"one option held, another still answered",
       Times(10, {{'N'}, {'D'}}) + Times(1, {{'N', kBinary}, {'D', kBinary}}), 10, true, 6,
       OptionState::Yes},
  };
  for (const Case& c : cases) {
    LocalOptions t{kEcho, kBinary};
    std::string ignored;
    t.Enable(kEcho, ignored);
    t.ReceivedDo(kEcho, ignored);  // in force: the start of every case
    t.Enable(kBinary, ignored);
    t.ReceivedDo(kBinary, ignored);
    std::string sent;
    for (const Request& r : c.requests) {
      g_testNowMs += r.afterMs;
      if (r.verb == 'D') {
        t.ReceivedDo(r.option, sent);
      } else {
        t.ReceivedDont(r.option, sent);
      }
    }
    EXPECT_EQ(sent.size(), 3 * c.answers) << c.name;
    EXPECT_EQ(t.Held(kEcho), c.held) << c.name;
    EXPECT_EQ(t.Ignored(), c.ignored) << c.name;
    EXPECT_EQ(t.State(kEcho), c.state) << c.name;
    // The other options go on as before.
    EXPECT_FALSE(t.Held(kBinary)) << c.name;
    t.Reset();  // a new line: nothing held
    EXPECT_FALSE(t.Held(kEcho)) << c.name;
    EXPECT_EQ(t.Ignored(), 0u) << c.name;
  }
}

}  // namespace
