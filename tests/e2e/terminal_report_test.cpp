// The automatic terminal report (/A) with the built door, the caller's side
// a terminal that answers: pyte behind a telnet client that names its
// terminal and tells its window, tmux behind inetutils telnet, a terminal
// on a board's standard I/O line and on a serial line; a caller that
// answers nothing (and then too late), one that answers with floods, and a
// client that refuses both options.  Without /A every byte is as before.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/terminal_questions.h"
#include "support/door_process.h"
#include "support/expected_bytes.h"
#include "support/screen_renderer.h"
#include "support/stdio_drop_file.h"
#include "support/telnet_door.h"
#include "support/telnet_peer.h"
#include "support/terminal_caller.h"
#include "support/waiting.h"

namespace fs = std::filesystem;

namespace {

using namespace std::string_literals;
using expected::kMenuEnd;
using expected::kPause;

const std::string kTitle = "[5] Automatic Terminal Report";
const std::string kPositionReport = "\x1b[6n";

std::size_t Count(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

// The report's rows as a terminal shows them, from its title to its pause.
std::vector<std::string> ReportRows(const TerminalPicture& picture) {
  std::vector<std::string> rows;
  bool in = false;
  for (const std::string& row : picture.rows) {
    if (row == kTitle) in = true;
    if (in) rows.push_back(row);
    if (in && row.find(kPause) != std::string::npos) break;
  }
  return rows;
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string all;
  for (const std::string& row : rows) all += row + "\n";
  return all;
}

// The report as the caller's terminal shows it, from the caller's bytes
// (telnet's own taken out): the last screen, from its clear.
std::string ReportOnScreen(const std::string& bytes) {
  const std::string shown = UnescapeTelnet(bytes);
  const std::size_t clear = shown.rfind(expected::kClear);
  if (clear == std::string::npos) return shown;
  return Joined(ReportRows(RenderTerminal(shown.substr(clear), 80, 25)));
}

// A scratch directory, removed with what is in it.
class ScratchDir {
 public:
  ScratchDir() {
    char name[] = "/tmp/report-test-XXXXXX";
    dir_ = mkdtemp(name) != nullptr ? name : "";
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Without /A nothing changes: the same menu bytes, the same negotiation
// (a client's own offers of its terminal type and window are answered by
// nothing, as before), and "5" only draws the menu again.
TEST(TerminalReport, WithoutTheSwitchEveryByteIsAsBefore) {
  TelnetDoor door;
  EXPECT_EQ(door.ReadToMenu(), expected::kTelnetAnnouncements + expected::kMenu);
  SendAll(door.Caller(), "\xff\xfb\x18\xff\xfb\x1f");  // WILL TTYPE, WILL NAWS
  SendAll(door.Caller(), "5");
  EXPECT_EQ(ReadUntil(door.Caller(), kMenuEnd, kHangMs), expected::kMenuAgain);
  SendAll(door.Caller(), "9");
  EXPECT_EQ(door.Process().Wait(kHangMs), 0);
  EXPECT_EQ(door.RestAfterExit(), "");
}

// pyte answers the cursor position reports and the device attributes; the
// telnet client in front of it names its terminal twice over and tells its
// window.  The report says so line by line, the sysop's mirror shows the
// same report, the client's options are asked for only now and turned off
// again after, and the call log gets the summary.
TEST(TerminalReport, ATerminalThatAnswersBehindAClientThatTells) {
  ScratchDir scratch;
  const std::string log = scratch.Path("calls.log");
  TelnetDoor door({.pty = true, .arguments = {"/A", "/G" + log}});
  TerminalCaller caller(door.Caller(), door.Caller(),
                        {.names = {"XTERM-256COLOR", "XTERM"}, .tellsSize = true});
  const std::string menu = caller.PlayUntil(kMenuEnd, kHangMs);
  EXPECT_EQ(menu, expected::WithReportChoice(expected::kMenu));
  EXPECT_EQ(caller.DoorCommands(), expected::kTelnetAnnouncements) << "nothing asked yet";

  SendAll(door.Caller(), "5");
  caller.PlayUntil(kPause, kHangMs);
  const std::vector<std::string> rows = ReportRows(caller.Picture());
  const std::vector<std::string> want = {
      kTitle,
      "",
      "Answers status requests    yes (ANSI)  ^[[4;1R",
      "Screen size                80 columns, 25 rows  ^[[25;80R",
      "Clear screen homes cursor  no, as VT100 (ECMA-48)  ^[[5;10R",
      "Wraps at column 80         at the next character (VT pending wrap)  ^[[2;81R",
      "Character set              UTF-8 (U+00E9 and U+2592 one column each)  ^[[1;3R",
      "Device attributes          VT102  ^[[?6c",
      "Secondary attributes       its primary attributes again: no secondary ones",
      "                           ^[[?6c",
      "Terminal name              no answer",
      "Telnet terminal type       XTERM-256COLOR, XTERM",
      "Telnet window size         80 columns, 25 rows",
      "",
      kPause,
  };
  EXPECT_EQ(Joined(rows), Joined(want));
  // The sysop sees the same report.
  EXPECT_TRUE(
      door.Process().ConsoleShows("Telnet terminal type       XTERM-256COLOR, XTERM", kHangMs));
  EXPECT_TRUE(door.Process().ConsoleShows("Secondary attributes       its primary", kHangMs));

  SendAll(door.Caller(), "x");
  caller.PlayUntil(kMenuEnd, kHangMs);
  EXPECT_EQ(caller.Picture().rows[4], kTitle);
  // DO TTYPE, DO NAWS, a SEND after WILL and after each new name, and both
  // options turned off again.
  const std::string send = "\xff\xfa\x18\x01\xff\xf0";
  EXPECT_EQ(caller.DoorCommands(), expected::kTelnetAnnouncements + "\xff\xfd\x18\xff\xfd\x1f" +
                                       send + send + send + "\xff\xfe\x18\xff\xfe\x1f");
  SendAll(door.Caller(), "9");
  EXPECT_EQ(door.Process().Wait(kHangMs), 0);
  EXPECT_NE(ReadFile(log).find(": quit; report: ansi yes, 80x25, clear keeps, pending wrap, "
                               "utf-8, vt102, ttype XTERM-256COLOR, naws 80x25\n"),
            std::string::npos)
      << ReadFile(log);
}

// A caller whose terminal answers nothing: the report comes within its own
// time, every question "no answer"; answers that come after their time,
// during the report or at its pause, never become keys that pick anything.
TEST(TerminalReport, ASilentTerminalAndAnswersTooLate) {
  TelnetDoor door({.arguments = {"/A"}});
  ASSERT_TRUE(door.ReachesMenu());
  const auto asked = std::chrono::steady_clock::now();
  SendAll(door.Caller(), "5");
  // The device attributes are asked once the position report's time is
  // up: its answer now is too late, and is dropped.
  std::string got = ReadUntil(door.Caller(), "\x1b[c", kHangMs);
  ASSERT_NE(got.find("\x1b[c"), std::string::npos);
  SendAll(door.Caller(), "\x1b[1;1R");
  got += ReadUntil(door.Caller(), kPause, kHangMs);
  ASSERT_NE(got.find(kPause), std::string::npos);
  // The door's own bound, with room for a busy machine.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(kReportMs + 2500));
  const std::string rows = ReportOnScreen(got);
  EXPECT_NE(rows.find("Answers status requests    no (no answer)\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("Screen size                not asked: no cursor position report\n"),
            std::string::npos)
      << rows;
  EXPECT_NE(rows.find("Device attributes          no answer\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("Terminal name              no answer\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("Telnet terminal type       not told\n"), std::string::npos) << rows;

  // Every late answer at the pause and at the menu is one key that names
  // nothing: the pause ends, the menu comes three times, nothing else.
  SendAll(door.Caller(), "\x1b[24;80R\x1b[?62;1;2c\x1b"
                         "P>|XTerm(379)\x1b\\");
  std::string after;
  WaitUntil(
      [&] {
        after += ReadFor(door.Caller(), 20);
        return Count(after, kMenuEnd) == 3;
      },
      kHangMs);
  EXPECT_EQ(Count(after, kMenuEnd), 3u);
  EXPECT_EQ(Count(after, kPause), 0u);
  SendAll(door.Caller(), "1");
  EXPECT_EQ(UnescapeTelnet(ReadUntil(door.Caller(), kPause, kHangMs)), expected::kAnsiScreen);
  SendAll(door.Caller(), "x9");
  EXPECT_EQ(door.Process().Wait(kHangMs), 0);
}

// Answers that no terminal gives, and a client that refuses both options:
// 10 KB of parameters, NULs and a device string that never ends come
// before a position report, which is still read; a device attributes
// answer too long to be one is shown as such; the report ends and the menu
// works.
TEST(TerminalReport, FloodsAndARefusingClient) {
  TelnetDoor door({.arguments = {"/A"}});
  ASSERT_TRUE(door.ReachesMenu());
  SendAll(door.Caller(), "5");
  std::string params;
  for (int i = 0; i < 5000; ++i) params += "1;";
  // The answer for each question once it has come, in the report's order.
  const std::vector<std::pair<std::string, std::string>> script = {
      {kPositionReport, "\x1b[" + params + "1R" + std::string(1000, '\0') + "\x1bP>|" +
                            std::string(65536, 'x') + "\x1b[3;1R"},
      {"\x1b[999;999H" + kPositionReport, "\x1b[25;80R"},
      {"\x1b[2J" + kPositionReport, "\x1b[1;1R"},
      {"*" + kPositionReport, "\x1b[3;1R"},
      {"\xc3\xa9\xe2\x96\x92" + kPositionReport, "\x1b[1;6R"},
      {"\x1b[c", "\x1b[?" + params + "1c"},
      {"\x1b[>c", "\x1b[>0;95;0c"},
      {"\x1b[>0q", "\x1bP>|flood\x1b\\"},
      {"\xff\xfd\x18\xff\xfd\x1f", "\xff\xfc\x18\xff\xfc\x1f"},  // WONT TTYPE, WONT NAWS
  };
  std::string got;
  for (const auto& [question, answer] : script) {
    got += ReadUntil(door.Caller(), question, kHangMs);
    ASSERT_NE(got.find(question), std::string::npos) << ShowBytes(question);
    SendAll(door.Caller(), answer);
  }
  got += ReadUntil(door.Caller(), kPause, kHangMs);
  // The client's refusal is settled: nothing more is asked of it.
  EXPECT_EQ(Count(got, "\xff\xfe"), 0u);
  const std::string rows = ReportOnScreen(got);
  EXPECT_NE(rows.find("Answers status requests    yes (ANSI)  ^[[3;1R\n"), std::string::npos)
      << rows;
  EXPECT_NE(rows.find("Device attributes          an answer too long to be one"), std::string::npos)
      << rows;
  EXPECT_NE(rows.find("Terminal name              flood  ^[P>|flood^[\\\n"), std::string::npos)
      << rows;
  EXPECT_NE(rows.find("Telnet terminal type       refused\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("Telnet window size         refused\n"), std::string::npos) << rows;
  SendAll(door.Caller(), "x");
  EXPECT_NE(ReadUntil(door.Caller(), kMenuEnd, kHangMs).find(kMenuEnd), std::string::npos);
  SendAll(door.Caller(), "9");
  EXPECT_EQ(door.Process().Wait(kHangMs), 0);
}

// A terminal that answers at once, as a script: what an ANSI-BBS terminal
// in CP437 answers, on the lines the door does not speak telnet on.
const std::vector<std::pair<std::string, std::string>> kBbsTerminal = {
    {kPositionReport, "\x1b[4;1R"},
    {"\x1b[999;999H" + kPositionReport, "\x1b[25;80R"},
    {"\x1b[2J" + kPositionReport, "\x1b[1;1R"},
    {"*" + kPositionReport, "\x1b[3;1R"},
    {"\xc3\xa9\xe2\x96\x92" + kPositionReport, "\x1b[1;6R"},
    {"\x1b[c", "\x1b[=67;84;101;114;109;1;316c"},
    {"\x1b[>c", "\x1b[>0;0;0c"},
    {"\x1b[>0q", "\x1bP>|SyncTERM\x1b\\"},
};

// Plays kBbsTerminal on `fd` after "5", and returns the report's rows.
std::string PlayBbsTerminal(int fd) {
  SendAll(fd, "5");
  std::string got;
  for (const auto& [question, answer] : kBbsTerminal) {
    got += ReadUntil(fd, question, kHangMs);
    if (got.find(question) == std::string::npos) {
      ADD_FAILURE() << "never asked " << ShowBytes(question);
      return "";
    }
    SendAll(fd, answer);
  }
  got += ReadUntil(fd, kPause, kHangMs);
  return ReportOnScreen(got);
}

const std::string kBbsReport = "[5] Automatic Terminal Report\n"
                               "\n"
                               "Answers status requests    yes (ANSI)  ^[[4;1R\n"
                               "Screen size                80 columns, 25 rows  ^[[25;80R\n"
                               "Clear screen homes cursor  yes, as ANSI-BBS (ANSI.SYS)  ^[[1;1R\n"
                               "Wraps at column 80         at once (as BBS art expects)  ^[[3;1R\n"
                               "Character set              8-bit, CP437 or Windows-1252  ^[[1;6R\n"
                               "Device attributes          CTerm (SyncTERM), version 1.316\n"
                               "                           ^[[=67;84;101;114;109;1;316c\n"
                               "Secondary attributes       VT100  ^[[>0;0;0c\n"
                               "Terminal name              SyncTERM  ^[P>|SyncTERM^[\\\n"
                               "Telnet options             not asked: the line is not telnet\n"
                               "\n" +
                               kPause + "\n";

// The board does the protocol and runs the door on standard I/O (/S).
TEST(TerminalReport, OnAStandardIoLine) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  DoorInstall install("4\nnowhere\nSysop Name\nTest Board\n");
  install.WriteFile("node/door32.sys", StdioDoor32(60));
  DoorStart start({"/S", "/A", "/N1", "/P" + install.Dir() + "node/"});
  start.stdinFd = pair[0];
  start.stdoutFd = pair[0];
  DoorProcess door(install, start);
  ASSERT_NE(ReadUntil(pair[1], kMenuEnd, kHangMs).find(expected::kReportChoice), std::string::npos);
  EXPECT_EQ(PlayBbsTerminal(pair[1]), kBbsReport);
  SendAll(pair[1], "x9");
  EXPECT_EQ(door.Wait(kHangMs), 0);
  CloseFd(pair[0]);
  CloseFd(pair[1]);
}

// tmux as the caller's terminal, inetutils telnet in it as the client:
// tmux answers the position reports, both device attributes and its name,
// the client names the terminal and tells the window.
TEST(TerminalReport, TmuxBehindInetutilsTelnet) {
  const char* const telnet = "/usr/bin/inetutils-telnet";
  if (access("/usr/bin/tmux", X_OK) != 0 || access(telnet, X_OK) != 0) {
    GTEST_SKIP() << "tmux or inetutils telnet is not installed";
  }
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ScratchDir scratch;
  // A tmux server of the test's own, with no configuration.
  const std::string tmux = "/usr/bin/tmux -f /dev/null -S " + scratch.Path("tmux");
  const std::string command = tmux + " new-session -d -x 80 -y 25 '" + telnet + " 127.0.0.1 " +
                              std::to_string(ntohs(address.sin_port)) + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  pollfd p{listener, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, kHangMs), 1);
  const int board = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(board, 0);
  DoorInstall install("4\nnode\nSysop Name\nTest Board\n");
  install.WriteFile(
      "node/door32.sys",
      "2\n" + std::to_string(board) + "\n38400\nTest BBS\n7\nReal Name\nHandle\n100\n60\n1\n1\n");
  DoorStart start({"/N1", "/A"});
  start.inheritFd = board;
  DoorProcess door(install, start);
  const auto screen = [&tmux] {
    std::string text;
    if (FILE* pane = popen((tmux + " capture-pane -p").c_str(), "r")) {
      char buf[4096];
      for (std::size_t n; (n = fread(buf, 1, sizeof buf, pane)) > 0;) text.append(buf, n);
      pclose(pane);
    }
    return text;
  };
  const auto keys = [&tmux](const char* key) {
    return std::system((tmux + " send-keys " + key).c_str()) == 0;
  };
  ASSERT_TRUE(WaitUntil([&] { return screen().find("Selection:") != std::string::npos; }, kHangMs))
      << screen();
  EXPECT_NE(screen().find(kTitle), std::string::npos);
  ASSERT_TRUE(keys("5"));
  ASSERT_TRUE(WaitUntil([&] { return screen().find(kPause) != std::string::npos; }, kHangMs))
      << screen();
  const std::string report = screen();
  for (const char* line :
       {"Answers status requests    yes (ANSI)  ^[[4;1R\n",
        "Screen size                80 columns, 25 rows  ^[[25;80R\n",
        "Device attributes          VT100 with advanced video  ^[[?1;2c\n",
        "Secondary attributes       tmux  ^[[>84;0;0c\n", "Terminal name              tmux ",
        "Telnet window size         80 columns, 25 rows\n"}) {
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  }
  const std::size_t type = report.find("Telnet terminal type       ");
  ASSERT_NE(type, std::string::npos) << report;
  const std::string names = report.substr(type + 27, report.find('\n', type) - type - 27);
  EXPECT_FALSE(names.empty() || names == "not told" || names == "refused") << report;
  ASSERT_TRUE(keys("x"));
  ASSERT_TRUE(WaitUntil([&] { return screen().find(kPause) == std::string::npos; }, kHangMs));
  ASSERT_TRUE(keys("9"));
  EXPECT_EQ(door.Wait(kHangMs), 0);
  const int stopped = std::system((tmux + " kill-server 2>/dev/null").c_str());
  EXPECT_EQ(stopped, 0);
  CloseFd(board);
  CloseFd(listener);
}

}  // namespace
