// The command line, the exit procedures and the single end of the process:
// the same on every platform; the operating system only ends the process.
#include "platform/process.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/process_end.h"

namespace platform {
namespace {

std::vector<std::string> g_params;
std::vector<ExitProc> g_exitProcs;
std::mutex g_haltMutex;
std::atomic<int> g_exitCode{0};
std::atomic<bool> g_halting{false};

}  // namespace

void SetCommandLine(int argc, char** argv) {
  g_params.clear();
  for (int i = 1; i < argc; ++i) g_params.emplace_back(argv[i]);
}

const std::vector<std::string>& CommandLineParams() { return g_params; }

void RegisterExitProc(ExitProc proc) {
  std::lock_guard<std::mutex> lock(g_haltMutex);
  g_exitProcs.push_back(proc);
}

void SetExitCode(int code) { g_exitCode.store(code); }
int ExitCodeInForce() { return g_exitCode.load(); }

void HaltProcess(int code) {
  // Exit procedures are taken off the list one at a time, so a procedure
  // that itself ends the process (with another code) lets the rest run once
  // and the process ends with the latest code.
  g_exitCode.store(code);
  static thread_local bool thisThreadHalts = false;
  if (g_halting.exchange(true) && !thisThreadHalts) {
    // Another thread is already running the exit procedures: wait for it.
    BlockThisThreadForever();
  }
  thisThreadHalts = true;
  for (;;) {
    ExitProc proc = nullptr;
    {
      std::lock_guard<std::mutex> lock(g_haltMutex);
      if (g_exitProcs.empty()) break;
      proc = g_exitProcs.back();
      g_exitProcs.pop_back();
    }
    proc();
  }
  std::fflush(stdout);
  std::fflush(stderr);
  EndProcessNow(g_exitCode.load() & 0xFF);
}

bool ProcessIsHalting() { return g_halting.load(); }

}  // namespace platform
