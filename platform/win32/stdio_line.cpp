// The caller's line on standard input/output on Windows.  Anonymous pipes,
// the usual standard handles, can neither be waited on nor read without
// waiting, so each input stream gets a pump: a thread of its own that reads
// it with plain blocking reads into a small buffer and signals an event
// while bytes (or the end) wait there.  The line's reader waits on that
// event and takes the bytes without ever blocking.  Writes go straight to
// the stream from the line's writer thread, which is there to wait for a
// slow board: a write returns when the stream has taken the bytes, so
// nothing the door wrote is still on its way when the door ends.
//
// Nothing here changes how the board set up its handles; a console on
// standard input (a board that runs the door in a console window) is put in
// raw mode while the door runs.
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/event.h"
#include "platform/line_object.h"
#include "platform/stdio_line.h"
#include "platform/win32/native.h"

namespace platform {
namespace {

// The most one write hands to the stream, and the pump's buffer.
constexpr int kWriteChunk = 4096;
constexpr std::size_t kPumpBytes = 4096;

HANDLE NativeStream(StreamHandle stream) { return NativeHandle(stream); }

// Reads one input stream on a thread of its own (see the top of the file).
class InputPump {
 public:
  explicit InputPump(HANDLE stream) : stream_(stream) {
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  // The pump lives as long as the process: its thread may be blocked in a
  // read of the board's stream, which nothing can take back safely.
  InputPump(const InputPump&) = delete;
  InputPump& operator=(const InputPump&) = delete;

  bool Running() const { return ready_ != nullptr && thread_ != nullptr; }
  HANDLE Ready() const { return ready_; }

  IoResult Take(void* buffer, int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    IoResult r;
    if (size_ > 0) {
      const std::size_t n =
          count < static_cast<int>(size_) ? static_cast<std::size_t>(count) : size_;
      std::memcpy(buffer, data_, n);
      std::memmove(data_, data_ + n, size_ - n);
      size_ -= n;
      r.count = static_cast<std::int32_t>(n);
      if (size_ == 0 && !ended_) ResetEvent(ready_);
      room_.notify_one();
      return r;
    }
    if (!ended_) return IoFailure(ERROR_NO_DATA);  // nothing yet: would block
    if (error_ != 0) return IoFailure(static_cast<int>(error_));
    return r;  // the end of the input
  }

  // Stops reading (the line lets go of the stream); a read in progress is
  // cancelled where the system allows it.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      room_.notify_one();
    }
    if (thread_ != nullptr) CancelSynchronousIo(thread_);
  }

 private:
  static DWORD WINAPI Run(void* self) {
    static_cast<InputPump*>(self)->Loop();
    return 0;
  }

  void Loop() {
    char block[kPumpBytes];
    for (;;) {
      std::size_t room = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] { return stopping_ || size_ < kPumpBytes; });
        if (stopping_) return;
        room = kPumpBytes - size_;
      }
      DWORD got = 0;
      const BOOL ok = ReadFile(stream_, block, static_cast<DWORD>(room), &got, nullptr);
      const DWORD code = ok ? 0 : GetLastError();
      std::lock_guard<std::mutex> lock(mutex_);
      if (got > 0) {
        std::memcpy(data_ + size_, block, got);
        size_ += got;
      }
      // A pipe whose writer has gone reports a broken pipe: its end.
      const bool end = ok ? got == 0 : code != ERROR_OPERATION_ABORTED;
      if (!ok && code != ERROR_BROKEN_PIPE && code != ERROR_OPERATION_ABORTED) error_ = code;
      if (end || !ok) ended_ = true;
      SetEvent(ready_);
      if (ended_) return;
    }
  }

  HANDLE stream_;
  HANDLE ready_ = nullptr;
  HANDLE thread_ = nullptr;
  std::mutex mutex_;
  std::condition_variable room_;
  char data_[kPumpBytes];
  std::size_t size_ = 0;
  bool ended_ = false;
  bool stopping_ = false;
  DWORD error_ = 0;
};

std::mutex g_pumpsMutex;
std::map<HANDLE, InputPump*> g_pumps;

InputPump* PumpOf(HANDLE stream, bool create) {
  std::lock_guard<std::mutex> lock(g_pumpsMutex);
  auto it = g_pumps.find(stream);
  if (it != g_pumps.end()) return it->second;
  if (!create) return nullptr;
  auto* pump = new InputPump(stream);
  g_pumps[stream] = pump;
  return pump;
}

// The console StdioTakeTerminal changed and its mode before.
HANDLE g_console = nullptr;
DWORD g_consoleMode = 0;

}  // namespace

StreamHandle StandardInput() { return HandleOf<StreamHandleKind>(GetStdHandle(STD_INPUT_HANDLE)); }
StreamHandle StandardOutput() {
  return HandleOf<StreamHandleKind>(GetStdHandle(STD_OUTPUT_HANDLE));
}

// Windows gives a process without a standard handle none at all (no later
// handle takes its place), so the handle itself tells.
bool StandardStreamGiven(StreamHandle stream) {
  return LineObjectOf(AsLine(stream)) != LineObject::NotOpen;
}

// Every kind of stream is read and written alike here.
StdioEnd StdioEndOf(StreamHandle stream) {
  StdioEnd end;
  end.stream = stream;
  return end;
}

IoResult StdioRead(const StdioEnd& end, void* buffer, int count) {
  if (count <= 0) return IoFailure(ERROR_NO_DATA);
  if (!end.stream.Valid()) return IoFailure(ERROR_INVALID_HANDLE);
  InputPump* pump = PumpOf(NativeStream(end.stream), true);
  if (!pump->Running()) return IoFailure(static_cast<int>(GetLastError()));
  return pump->Take(buffer, count);
}

IoResult StdioWrite(const StdioEnd& end, const void* buffer, int count) {
  if (count <= 0) return IoFailure(ERROR_NO_DATA);
  if (!end.stream.Valid()) return IoFailure(ERROR_INVALID_HANDLE);
  const DWORD chunk = static_cast<DWORD>(count < kWriteChunk ? count : kWriteChunk);
  DWORD wrote = 0;
  if (!WriteFile(NativeStream(end.stream), buffer, chunk, &wrote, nullptr)) {
    return IoFailure(static_cast<int>(GetLastError()));
  }
  IoResult r;
  r.count = static_cast<std::int32_t>(wrote);
  return r;
}

int StdioWriteChunk() { return kWriteChunk; }

// The output's trouble shows in the next write: an anonymous pipe cannot
// be asked whether its reader has gone without writing to it.
int WaitStdioInput(const StdioEnd& in, const StdioEnd&, const Event* wake, int ms) {
  HANDLE handles[2];
  DWORD n = 0;
  DWORD inIndex = MAXIMUM_WAIT_OBJECTS;
  if (in.stream.Valid()) {
    InputPump* pump = PumpOf(NativeStream(in.stream), true);
    if (!pump->Running()) return kStdioInputReady;  // the read reports why
    inIndex = n;
    handles[n++] = pump->Ready();
  }
  const HANDLE wakeHandle = wake != nullptr ? NativeHandle(wake->Waitable()) : nullptr;
  if (wakeHandle != nullptr) handles[n++] = wakeHandle;
  const DWORD timeout = ms > 0 ? static_cast<DWORD>(ms) : 0;
  if (n == 0) {
    Sleep(timeout);
    return 0;
  }
  WaitForMultipleObjects(n, handles, FALSE, timeout);
  int mask = 0;
  if (inIndex < n && WaitForSingleObject(handles[inIndex], 0) == WAIT_OBJECT_0) {
    mask |= kStdioInputReady;
  }
  if (wakeHandle != nullptr && wake->IsSet()) mask |= kStdioWakeSet;
  return mask;
}

// A write waits inside the system for room, so the output always counts as
// ready.
int WaitStdioOutput(const StdioEnd& out, const Event* wake, int) {
  int mask = out.stream.Valid() ? kStdioOutputReady : 0;
  if (wake != nullptr && wake->IsSet()) mask |= kStdioWakeSet;
  return mask;
}

void StdioNoBrokenPipeSignal() {}

bool StdioTakeTerminal(StreamHandle in) {
  HANDLE console = NativeStream(in);
  DWORD mode = 0;
  if (g_console != nullptr || console == nullptr || !GetConsoleMode(console, &mode)) return false;
  const DWORD raw =
      mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
  if (!SetConsoleMode(console, raw)) return false;
  g_console = console;
  g_consoleMode = mode;
  return true;
}

void StdioGiveBackTerminal() {
  if (g_console == nullptr) return;
  SetConsoleMode(g_console, g_consoleMode);
  g_console = nullptr;
}

void StdioEmergencyGiveBackTerminal() {
  if (g_console != nullptr) SetConsoleMode(g_console, g_consoleMode);
}

// The door's handles are closed, so the board reads the end of the door's
// output; the standard handles then name the null device, so nothing later
// writes to a handle number that something else has been given.
void StdioReleaseEnds(StreamHandle in, StreamHandle out) {
  const bool standardIn = in.Valid() && in == StandardInput();
  const bool standardOut = out.Valid() && out == StandardOutput();
  for (StreamHandle stream : {in, out}) {
    HANDLE h = NativeStream(stream);
    if (h == nullptr || (stream == out && out == in)) continue;
    if (InputPump* pump = PumpOf(h, false)) pump->Stop();
    CloseHandle(h);
  }
  HANDLE null = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (null == INVALID_HANDLE_VALUE) return;
  if (standardIn) SetStdHandle(STD_INPUT_HANDLE, null);
  if (standardOut) SetStdHandle(STD_OUTPUT_HANDLE, null);
  if (!standardIn && !standardOut) CloseHandle(null);
}

}  // namespace platform
