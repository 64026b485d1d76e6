// The door run with the caller's connection on standard input and output
// (/S), over anonymous pipes, as a Windows board that does the protocol
// itself runs a door.  The Windows counterpart of the POSIX stdio tests.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "support/board_door.h"
#include "support/expected_bytes.h"
#include "support/stdio_drop_file.h"
#include "win32/process_exit.h"

namespace {

constexpr int kWaitMs = 30000;

class PipeDoor {
 public:
  explicit PipeDoor(const ProgramCopy& install) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childIn = nullptr;
    HANDLE childOut = nullptr;
    if (!CreatePipe(&childIn, &toDoor_, &inherit, 0) ||
        !CreatePipe(&fromDoor_, &childOut, &inherit, 0)) {
      return;
    }
    // The board's own ends stay here.
    SetHandleInformation(toDoor_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(fromDoor_, HANDLE_FLAG_INHERIT, 0);
    HANDLE childErr = CreateFileW((install.Dir() / "stderr.txt").wstring().c_str(),
                                  FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE handles[] = {childIn, childOut, childErr};
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<std::uint8_t> attributes(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    InitializeProcThreadAttributeList(list, 1, 0, &size);
    UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, sizeof handles,
                              nullptr, nullptr);
    STARTUPINFOEXW start{};
    start.StartupInfo.cb = sizeof start;
    start.lpAttributeList = list;
    start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    start.StartupInfo.hStdInput = childIn;
    start.StartupInfo.hStdOutput = childOut;
    start.StartupInfo.hStdError = childErr;
    // The directory ends in a backslash, doubled before the closing quote
    // (the run-time library reads a backslash before a quote as an escape).
    const std::wstring node = (install.Dir() / "node1").wstring() + L"\\";
    std::wstring line = L"\"" + install.Program().wstring() + L"\" /S /N1 \"/P" + node + L"\\\"";
    started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                              DETACHED_PROCESS | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                              &start.StartupInfo, &door_) != FALSE;
    DeleteProcThreadAttributeList(list);
    for (HANDLE h : handles) CloseHandle(h);
    if (started_) CloseHandle(door_.hThread);
  }

  ~PipeDoor() {
    CloseInput();
    if (started_) EndProcess(door_.hProcess, kWaitMs);
    if (fromDoor_ != nullptr) CloseHandle(fromDoor_);
  }
  PipeDoor(const PipeDoor&) = delete;
  PipeDoor& operator=(const PipeDoor&) = delete;

  bool Started() const { return started_; }

  bool Send(const std::string& bytes) {
    DWORD wrote = 0;
    return WriteFile(toDoor_, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
           wrote == bytes.size();
  }

  // The caller hangs up: the door's standard input reaches its end.
  void CloseInput() {
    if (toDoor_ != nullptr) CloseHandle(toDoor_);
    toDoor_ = nullptr;
  }

  // What the door wrote, up to and including `needle` (all of it when the
  // needle never came within `ms`).
  std::string ReadUntil(const std::string& needle, int ms = kWaitMs) {
    const std::int64_t deadline = platform::MonotonicMs() + ms;
    for (;;) {
      const auto at = pending_.find(needle);
      if (at != std::string::npos) {
        std::string got = pending_.substr(0, at + needle.size());
        pending_.erase(0, at + needle.size());
        return got;
      }
      if (ended_ || platform::MonotonicMs() >= deadline) break;
      Pull();
    }
    std::string got;
    got.swap(pending_);
    return got;
  }

  // True once the door's output has reached its end (the door let go of it).
  bool OutputEnds(int ms = kWaitMs) {
    const std::int64_t deadline = platform::MonotonicMs() + ms;
    while (!ended_ && platform::MonotonicMs() < deadline) Pull();
    return ended_;
  }

  int Wait(int ms = kWaitMs) const { return ExitCodeWithin(door_.hProcess, ms); }

 private:
  // What waits in the pipe, or a moment's pause when nothing does.
  void Pull() {
    DWORD waiting = 0;
    if (!PeekNamedPipe(fromDoor_, nullptr, 0, nullptr, &waiting, nullptr)) {
      ended_ = true;
      return;
    }
    if (waiting == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return;
    }
    std::string block(waiting, '\0');
    DWORD got = 0;
    if (!ReadFile(fromDoor_, block.data(), waiting, &got, nullptr)) {
      ended_ = true;
      return;
    }
    pending_.append(block.data(), got);
  }

  HANDLE toDoor_ = nullptr;
  HANDLE fromDoor_ = nullptr;
  PROCESS_INFORMATION door_{};
  bool started_ = false;
  bool ended_ = false;
  std::string pending_;
};

class WindowsStdio : public ::testing::Test {
 protected:
  void SetUp() override {
    install_.WriteFile("ansi.cfg", "4\nnode1\nSysOp\nThe Test BBS\n");
    install_.WriteFile("node1/door32.sys", StdioDoor32(60));
  }
  ProgramCopy install_{"ansi"};
};

TEST_F(WindowsStdio, MenuAScreenAndQuitOverPipesLeaveTheOutputToTheBoard) {
  PipeDoor door(install_);
  ASSERT_TRUE(door.Started());
  // Plain bytes: no telnet announcements on a board's own protocol.
  EXPECT_EQ(door.ReadUntil(expected::kMenuEnd), expected::kMenu);
  ASSERT_TRUE(door.Send("1"));
  EXPECT_EQ(door.ReadUntil(expected::kPause), expected::kAnsiScreen);
  ASSERT_TRUE(door.Send("x"));
  EXPECT_EQ(door.ReadUntil(expected::kMenuEnd), expected::kClear + expected::kMenu);
  ASSERT_TRUE(door.Send("9"));
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.OutputEnds());
}

TEST_F(WindowsStdio, TheEndOfInputIsACallerWhoHungUp) {
  PipeDoor door(install_);
  ASSERT_TRUE(door.Started());
  door.ReadUntil(expected::kMenuEnd);
  door.CloseInput();
  EXPECT_EQ(door.Wait(), 10);
}

}  // namespace
