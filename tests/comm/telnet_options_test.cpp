// Both sides of the telnet options: every state of RFC 1143's Q method
// (with the queue bit) against every event, one row each, for the door's
// own options and for the peer's.
#include "comm/telnet_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using telnet::LocalOptions;
using telnet::OptionState;
using telnet::RemoteOptions;

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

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
