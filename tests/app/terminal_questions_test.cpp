// The report's questions on a serial line, its driver and port thread the
// real ones and the port a double: the caller's terminal at the modem's
// end answers each question as it comes, and the answers are read in turn.
#include "app/terminal_questions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/report_lines.h"
#include "comm/dispatch.h"
#include "comm/serial_comm.h"
#include "support/door_fixture.h"
#include "support/fake_serial_port.h"
#include "support/waiting.h"

namespace {

class SerialQuestions : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    auto port = std::make_unique<FakeSerialPort>();
    modem_ = port.get();
    serial_ = std::make_unique<SerialComm>(std::move(port));
    CommInstallForTest(serial_.get(), kSerialLine);
    ASSERT_TRUE(serial_->OpenPort(1, 38400, 8, 'N', 1));
  }
  void TearDown() override {
    if (terminal_.joinable()) terminal_.join();
    serial_->Close();
    CommInstallForTest(nullptr, kLocalLine);
    DoorTest::TearDown();
  }
  // The terminal at the modem's end: each answer once its question has
  // been written, in turn.
  void Answer(std::vector<std::pair<std::string, std::string>> script) {
    terminal_ = std::thread([this, script = std::move(script)] {
      std::size_t from = 0;
      for (const auto& [question, answer] : script) {
        std::size_t at = std::string::npos;
        WaitUntil(
            [&] {
              at = modem_->Written().find(question, from);
              return at != std::string::npos;
            },
            kHangMs);
        if (at == std::string::npos) return;
        from = at + question.size();
        modem_->PushInput(answer);
      }
    });
  }

  FakeSerialPort* modem_ = nullptr;
  std::unique_ptr<SerialComm> serial_;
  std::thread terminal_;
};

TEST_F(SerialQuestions, EachAnswerIsReadInTurn) {
  const std::string position = "\x1b[6n";
  Answer({
      {position, "\x1b[1;1R"},
      {"\x1b[999;999H" + position, "\x1b[24;80R"},
      {"\x1b[2J" + position, "\x1b[1;1R"},
      // The wrap question writes at the last column the size gave.
      {"\x1b[2;80H*" + position, "\x1b[3;1R"},
      {"\xc3\xa9\xe2\x96\x92" + position, "\x1b[1;6R"},
      {"\x1b[c", "\x1b[?62;1;2;6;22c"},
      {"\x1b[>c", "\x1b[>1;10;0c"},
      {"\x1b[>0q", "\x1bP>|NetRunner\x1b\\"},
  });
  const TerminalFindings f = AskTerminalQuestions();
  EXPECT_FALSE(f.telnet);
  const std::vector<ReportLine> lines = ReportLines(f);
  ASSERT_EQ(lines.size(), 9u);
  const char* const words[] = {
      "yes (ANSI)",
      "80 columns, 24 rows",
      "yes, as ANSI-BBS (ANSI.SYS)",
      "at once (as BBS art expects)",
      "8-bit, CP437 or Windows-1252",
      "VT220: 132 columns, printer, selective erase, ANSI colour",
      "VT220, version 10",
      "NetRunner",
      "not asked: the line is not telnet",
  };
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].words, words[i]) << i;
}

}  // namespace
