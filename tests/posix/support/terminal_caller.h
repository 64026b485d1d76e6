#pragma once
// The caller's side of a line played by a real terminal that answers: pyte
// (ScreenRenderer) shows what the door sends and answers what a terminal
// is asked (cursor position reports, device attributes), and its answers go
// back down the line as a terminal's go to its program.  On a telnet line a
// client sits in front of it, which answers TERMINAL-TYPE with the names
// it is given and NAWS with the screen's size, or refuses them.
//
//   TerminalCaller caller(door.Caller(), door.Caller(), {.names = {"XTERM"}});
//   caller.PlayUntil(expected::kMenuEnd, kHangMs);
//   SendAll(door.Caller(), "5");
//   caller.PlayUntil(expected::kPause, kHangMs);
//   EXPECT_TRUE(caller.Picture().Shows("80 columns, 25 rows"));
#include <string>
#include <vector>

#include "support/screen_renderer.h"

struct TelnetClientPlay {
  bool telnet = true;              // the line speaks telnet: its commands are the client's
  std::vector<std::string> names;  // TERMINAL-TYPE's names in turn, the last one again after
                                   // them; none: the option is refused
  bool tellsSize = false;          // NAWS agreed, the screen's size told at once
};

class TerminalCaller {
 public:
  TerminalCaller(int readFd, int writeFd, TelnetClientPlay client, int columns = 80, int rows = 25);
  TerminalCaller(const TerminalCaller&) = delete;
  TerminalCaller& operator=(const TerminalCaller&) = delete;

  // Reads what the door sends and answers it, until what the terminal was
  // shown since the last call holds `needle` or `ms` passed; returns what
  // it was shown.
  std::string PlayUntil(const std::string& needle, int ms);
  TerminalPicture Picture() { return renderer_.Picture(kPictureMs); }
  // The telnet commands the door sent and the ones the client sent back.
  const std::string& DoorCommands() const { return doorCommands_; }
  const std::string& ClientCommands() const { return clientCommands_; }

 private:
  static constexpr int kPictureMs = 10000;
  // The bytes from the door: telnet commands answered, the rest shown.
  std::string Take(const std::string& bytes);
  void Command(std::uint8_t verb, std::uint8_t option);
  void Subnegotiation();
  void Send(const std::string& bytes);

  int readFd_;
  int writeFd_;
  TelnetClientPlay client_;
  int columns_;
  int rows_;
  ScreenRenderer renderer_;
  enum class State { Data, Iac, Option, Sb, SbIac } state_ = State::Data;
  std::uint8_t verb_ = 0;
  std::string body_;
  std::size_t nextName_ = 0;
  bool ttypeOn_ = false;
  bool nawsOn_ = false;
  std::string doorCommands_;
  std::string clientCommands_;
};
