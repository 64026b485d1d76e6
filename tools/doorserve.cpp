// doorserve: plays the board on this machine, for trying the door by hand
// and for the end-to-end tests.  It listens on 127.0.0.1 (or --bind), and
// for each caller settles telnet options as a board's server does at login
// (or, with --raw, nothing at all), writes a door32.sys into a node
// directory and starts the door on the connection, the socket inherited.
// Many callers are served at once, up to --max-callers.  A line goes to
// standard error when a call comes and when it ends; SIGINT (Ctrl-C),
// SIGTERM or SIGHUP stop it cleanly.  `doorserve --help` lists the options;
// a refused one is named with what is wrong with it.
//
// The port in use is printed on standard output as "listening on
// ADDR:PORT" (--port 0 picks a free one).
#include <iostream>
#include <string>

#include "platform/process.h"
#include "tools/doorserve/board.h"
#include "tools/doorserve/nodes.h"
#include "tools/doorserve/options.h"

int main(int argc, char** argv) {
  ServeOptions options;
  std::string why;
  if (!ParseServeOptions(argc, argv, options, &why) ||
      (!options.help && !CheckServeSetup(options, platform::ProgramFilePath(), &why))) {
    std::cerr << "doorserve: " << why << "\n(doorserve --help lists the options)\n";
    return 2;
  }
  if (options.help) {
    std::cout << ServeUsage();
    return 0;
  }
  NodeDirectories nodes;
  if (!nodes.Open(options.nodes, &why)) {
    std::cerr << "doorserve: " << why << "\n";
    return 1;
  }
  platform::InstallSignalHandlers();
  Board board(options, nodes);
  if (!board.Listen()) return 1;
  std::cout << "listening on " << options.bind << ":" << board.Port() << std::endl;
  std::cerr << "doorserve: " << options.door << " for each caller"
            << (options.raw ? ", no negotiation (--raw)" : "") << "; nodes in "
            << nodes.Root().string() << "; Ctrl-C stops" << std::endl;
  return board.Run();
}
