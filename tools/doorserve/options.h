#pragma once
// doorserve's command line.
#include <string>
#include <vector>

struct ServeOptions {
  int port = 2323;
  std::string bind = "127.0.0.1";
  std::string nodes;                  // empty: a temporary directory, removed at the end
  std::string door;                   // empty: `ansi` beside doorserve
  std::vector<std::string> doorArgs;  // more parameters for each door
  int minutes = 60;
  int maxCallers = 250;
  std::string doorLog;  // non-empty: every door headless, its output appended here
  bool once = false;
  bool raw = false;  // hand the socket over without negotiating anything
  bool help = false;
};

// The door keeps its node number in a byte: nodes 1 to 255.
constexpr int kMaxNodes = 255;

// Reads the command line into `options`; false on an unknown option or a
// bad value, with *why saying which and what is wrong ("--port 99999: port
// must be 1 to 65535, or 0 for any free port").
bool ParseServeOptions(int argc, char** argv, ServeOptions& options, std::string* why);

// Whether what the options name is there on this machine: the door a
// program file, the door log one to append to (the node directory is
// NodeDirectories').  Fills in the door's default first (`ansi` beside
// `self`, doorserve's own program file, with its extension).  False with
// *why when one is not.
bool CheckServeSetup(ServeOptions& options, const std::string& self, std::string* why);

// Parameters split on blanks and tabs, as --door-args takes them (no
// quotes, no shell).
std::vector<std::string> SplitOnBlanks(const std::string& text);

// The usage text, every option with a line of its own.
const char* ServeUsage();
