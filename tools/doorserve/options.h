#pragma once
// doorserve's command line.
#include <string>

struct ServeOptions {
  int port = 2323;
  std::string bind = "127.0.0.1";
  std::string nodes;  // empty: a temporary directory, removed at the end
  std::string door;   // empty: `ansi` beside doorserve
  int minutes = 60;
  std::string doorLog;  // non-empty: every door headless, its output appended here
  bool once = false;
  bool raw = false;  // hand the socket over without negotiating anything
  bool help = false;
};

// False on an unknown option or a bad value.
bool ParseServeOptions(int argc, char** argv, ServeOptions& options);

// The usage text, every option with a line of its own.
const char* ServeUsage();
