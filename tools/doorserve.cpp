// doorserve: plays the board on this machine, for trying the door by hand
// and for the end-to-end tests.  It listens on 127.0.0.1 (or --bind), and
// for each caller settles telnet options as a board's server does at login
// (or, with --raw, nothing at all), writes a door32.sys into a node
// directory and starts the door on the connection, the socket inherited.
// Many callers are served at once.  One line per call goes to standard
// error; SIGINT (Ctrl-C), SIGTERM or SIGHUP stop it cleanly.  `doorserve
// --help` lists the options.
//
// The port in use is printed on standard output as "listening on
// ADDR:PORT" (--port 0 picks a free one).
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "platform/process.h"
#include "tools/doorserve/board.h"
#include "tools/doorserve/options.h"

namespace fs = std::filesystem;

namespace {

fs::path MakeTemporaryNodes() {
  std::random_device random;
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "doorserve-" + std::to_string(random());
    fs::path dir = (ec ? fs::path("/tmp") : base) / name;
    if (fs::create_directory(dir, ec)) return dir;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  ServeOptions options;
  if (!ParseServeOptions(argc, argv, options) || options.help) {
    (options.help ? std::cout : std::cerr) << ServeUsage();
    return options.help ? 0 : 2;
  }
  if (options.door.empty()) {
    options.door = (fs::path(platform::ProgramFilePath()).parent_path() / "ansi").string();
  }
  const bool temporaryNodes = options.nodes.empty();
  const fs::path nodes = temporaryNodes ? MakeTemporaryNodes() : fs::path(options.nodes);
  if (nodes.empty()) {
    std::cerr << "doorserve: cannot make a node directory\n";
    return 1;
  }
  platform::InstallSignalHandlers();
  Board board(options, nodes, temporaryNodes);
  if (!board.Listen()) return 1;
  std::cout << "listening on " << options.bind << ":" << board.Port() << std::endl;
  std::cerr << "doorserve: " << options.door << " for each caller"
            << (options.raw ? ", no negotiation (--raw)" : "") << "; Ctrl-C stops" << std::endl;
  return board.Run();
}
