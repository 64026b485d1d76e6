// Serial ports over the Win32 communications functions, with overlapped
// reads and writes.
//
// Reads return at once with what the port has received (time-outs: read
// interval MAXDWORD, no totals), and a read is only started when the
// port's queue holds bytes (Wine keeps an overlapped read
// of an empty queue pending whatever the time-outs say).  "Readable" is a
// pending WaitCommEvent for EV_RXCHAR (and EV_RLSD, the carrier, where
// the port can wait for it), whose completion event the port thread waits
// on with its wake events; where a port cannot wait for that event, its
// queue is looked at every kPollMs instead.  A write hands the
// port what fits in the write block and returns; while it is pending the
// port is not writable, and the bytes count as not yet sent.
//
// The port thread reads, writes and waits; the door's main thread asks for
// the queue counts, the modem lines and purges.  The state of the pending
// operations is kept under a lock for that, never held during a wait.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "platform/event.h"
#include "platform/serial.h"
#include "platform/win32/native.h"

namespace platform {
namespace {

// The most a write takes: the size of the port's own queues, which are
// asked to be this size as well.
constexpr DWORD kBlockBytes = 256;
// How often the queue is looked at on a port that cannot wait for bytes.
constexpr DWORD kPollMs = 20;

DWORD ParityOf(char parity) {
  switch (parity) {
    case 'O': return ODDPARITY;
    case 'E': return EVENPARITY;
    case 'M': return MARKPARITY;
    default: return NOPARITY;
  }
}

BYTE ByteSizeOf(int dataBits) {
  return static_cast<BYTE>(dataBits >= 5 && dataBits <= 8 ? dataBits : 8);
}

bool Report(DWORD code, int* error) {
  if (error != nullptr) *error = static_cast<int>(code);
  return code == 0;
}

class Win32SerialPort : public SerialPort {
 public:
  Win32SerialPort() {
    received_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    readDone_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    writeDone_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ~Win32SerialPort() override {
    Close();
    for (HANDLE h : {received_, readDone_, writeDone_}) {
      if (h != nullptr) CloseHandle(h);
    }
  }
  Win32SerialPort(const Win32SerialPort&) = delete;
  Win32SerialPort& operator=(const Win32SerialPort&) = delete;

  bool Open(const std::string& path, int* error) override {
    Close();
    std::lock_guard<std::mutex> lock(state_);
    HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) return Report(GetLastError(), error);
    DCB state{};
    state.DCBlength = sizeof state;
    if (!GetCommState(port, &state)) {
      const DWORD code = GetLastError();
      CloseHandle(port);
      return Report(code != 0 ? code : ERROR_INVALID_HANDLE, error);
    }
    Take(port, false);
    return Report(0, error);
  }

  bool Adopt(LineHandle line, int* error) override {
    Close();
    std::lock_guard<std::mutex> lock(state_);
    HANDLE port = NativeHandle(line);
    if (port == nullptr) return Report(ERROR_INVALID_HANDLE, error);
    DCB state{};
    state.DCBlength = sizeof state;
    if (!GetCommState(port, &state)) {
      const DWORD code = GetLastError();
      port_ = port;  // kept, as the driver reports it, but never used
      adopted_ = true;
      return Report(code != 0 ? code : ERROR_INVALID_HANDLE, error);
    }
    Take(port, true);
    return Report(0, error);
  }

  void Close() override {
    std::lock_guard<std::mutex> lock(state_);
    if (usable_) {
      // An operation still pending would write into this object later.
      CancelIo(port_);
      DWORD ignored = 0;
      if (eventPending_) GetOverlappedResult(port_, &eventOverlap_, &ignored, TRUE);
      if (writePending_) FinishWrite(true);
    }
    if (port_ != nullptr && !adopted_) CloseHandle(port_);
    port_ = nullptr;
    adopted_ = false;
    usable_ = false;
    eventPending_ = writePending_ = false;
    eventsWork_ = true;
    readError_ = writeFailed_ = 0;
  }

  LineHandle Handle() const override { return HandleOf<LineHandleKind>(port_); }

  bool SetReadTimeouts(int* error) override {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 0;
    return Report(SetCommTimeouts(port_, &timeouts) ? 0 : GetLastError(), error);
  }

  bool Configure(const SerialLine& line, int* error) override {
    DCB state{};
    state.DCBlength = sizeof state;
    if (!GetCommState(port_, &state)) return Report(GetLastError(), error);
    const DWORD oldSpeed = state.BaudRate;
    if (line.baud >= 0) state.BaudRate = static_cast<DWORD>(line.baud);
    state.ByteSize = ByteSizeOf(line.dataBits);
    state.Parity = static_cast<BYTE>(ParityOf(line.parity));
    state.fParity = state.Parity != NOPARITY;
    state.StopBits = ONESTOPBIT;
    state.fBinary = TRUE;
    state.fDtrControl = DTR_CONTROL_ENABLE;
    state.fOutX = FALSE;
    state.fInX = FALSE;
    state.fNull = FALSE;
    state.fErrorChar = FALSE;
    state.fAbortOnError = FALSE;
    if (SetCommState(port_, &state)) return Report(0, error);
    const DWORD code = GetLastError();
    if (line.baud < 0 || state.BaudRate == oldSpeed) return Report(code, error);
    // A speed the port has no setting for: the rest with the old speed.
    state.BaudRate = oldSpeed;
    if (!SetCommState(port_, &state)) return Report(GetLastError(), error);
    return Report(ERROR_INVALID_PARAMETER, error);
  }

  bool FlowControl(bool softwareOut, bool softwareIn, bool hardware, int* error) override {
    DCB state{};
    state.DCBlength = sizeof state;
    if (!GetCommState(port_, &state)) return Report(GetLastError(), error);
    if (hardware) {
      state.fOutxCtsFlow = TRUE;
      state.fRtsControl = RTS_CONTROL_HANDSHAKE;
    }
    if (softwareOut) state.fOutX = TRUE;
    if (softwareIn) state.fInX = TRUE;
    return Report(SetCommState(port_, &state) ? 0 : GetLastError(), error);
  }

  int Speed() override {
    DCB state{};
    state.DCBlength = sizeof state;
    if (!GetCommState(port_, &state)) return 0;
    return static_cast<int>(state.BaudRate);
  }

  IoResult ReadSome(void* buffer, int count) override {
    std::lock_guard<std::mutex> lock(state_);
    if (!usable_) return IoFailure(ERROR_INVALID_HANDLE);
    IoResult r;
    if (readError_ != 0) {
      const DWORD code = readError_;
      readError_ = 0;
      return IoFailure(static_cast<int>(code));
    }
    const DWORD waiting = Queued();
    if (count <= 0 || waiting == 0) return r;
    const DWORD want = std::min<DWORD>(static_cast<DWORD>(count), waiting);
    readOverlap_ = OVERLAPPED{};
    readOverlap_.hEvent = readDone_;
    ResetEvent(readDone_);
    DWORD got = 0;
    if (!ReadFile(port_, buffer, want, &got, &readOverlap_)) {
      const DWORD code = GetLastError();
      // The bytes are there: the read ends at once.
      if (code != ERROR_IO_PENDING || !GetOverlappedResult(port_, &readOverlap_, &got, TRUE)) {
        return IoFailure(static_cast<int>(code == ERROR_IO_PENDING ? GetLastError() : code));
      }
    }
    r.count = static_cast<std::int32_t>(got);
    return r;
  }

  IoResult WriteSome(const void* buffer, int count) override {
    std::lock_guard<std::mutex> lock(state_);
    if (!usable_) return IoFailure(ERROR_INVALID_HANDLE);
    IoResult r;
    if (writePending_ && WaitForSingleObject(writeDone_, 0) == WAIT_OBJECT_0) FinishWrite(false);
    if (writeFailed_ != 0) {
      const DWORD code = writeFailed_;
      writeFailed_ = 0;
      return IoFailure(static_cast<int>(code));
    }
    if (count <= 0 || writePending_) return r;
    const DWORD n = std::min<DWORD>(static_cast<DWORD>(count), kBlockBytes);
    std::memcpy(writeBlock_, buffer, n);
    writeOverlap_ = OVERLAPPED{};
    writeOverlap_.hEvent = writeDone_;
    ResetEvent(writeDone_);
    DWORD wrote = 0;
    if (WriteFile(port_, writeBlock_, n, &wrote, &writeOverlap_)) {
      r.count = static_cast<std::int32_t>(wrote);
      return r;
    }
    const DWORD code = GetLastError();
    if (code != ERROR_IO_PENDING) return IoFailure(static_cast<int>(code));
    writePending_ = true;
    writeLength_ = n;
    r.count = static_cast<std::int32_t>(n);  // the port has them; they leave in order
    return r;
  }

  int InputWaiting() override {
    COMSTAT stat{};
    DWORD errors = 0;
    if (!ClearCommError(port_, &errors, &stat)) return -1;
    return static_cast<int>(stat.cbInQue);
  }

  int OutputWaiting() override {
    std::lock_guard<std::mutex> lock(state_);
    COMSTAT stat{};
    DWORD errors = 0;
    if (!ClearCommError(port_, &errors, &stat)) return -1;
    if (writePending_ && WaitForSingleObject(writeDone_, 0) == WAIT_OBJECT_0) FinishWrite(false);
    return static_cast<int>(stat.cbOutQue + (writePending_ ? writeLength_ : 0));
  }

  int Wait(bool forRead, bool forWrite, const Event* first, const Event* second, int ms) override {
    HANDLE handles[4];
    DWORD n = 0;
    int mask = 0;
    DWORD timeout = ms > 0 ? static_cast<DWORD>(ms) : 0;
    {
      std::lock_guard<std::mutex> lock(state_);
      if (usable_ && forRead) {
        if (Queued() > 0 || readError_ != 0) {
          mask |= kPortReadable;
        } else if (WatchForBytes()) {
          handles[n++] = received_;
        } else {
          timeout = std::min(timeout, kPollMs);
        }
      }
      if (usable_ && forWrite) {
        if (!writePending_)
          mask |= kPortWritable;
        else
          handles[n++] = writeDone_;
      }
    }
    const HANDLE firstHandle = first != nullptr ? NativeHandle(first->Waitable()) : nullptr;
    const HANDLE secondHandle = second != nullptr ? NativeHandle(second->Waitable()) : nullptr;
    if (firstHandle != nullptr) handles[n++] = firstHandle;
    if (secondHandle != nullptr) handles[n++] = secondHandle;
    if (mask == 0 && n > 0) {
      WaitForMultipleObjects(n, handles, FALSE, timeout);
    } else if (mask == 0) {
      Sleep(timeout);
    }
    std::lock_guard<std::mutex> lock(state_);
    if (usable_ && eventPending_ && WaitForSingleObject(received_, 0) == WAIT_OBJECT_0) {
      DWORD ignored = 0;
      eventPending_ = false;
      if (!GetOverlappedResult(port_, &eventOverlap_, &ignored, FALSE)) {
        const DWORD code = GetLastError();
        if (code != ERROR_OPERATION_ABORTED) readError_ = code;
      } else {
        NoteEvents();
      }
    }
    if (usable_ && carrierChanged_) {
      mask |= kPortCarrierChanged;
      carrierChanged_ = false;
    }
    if (usable_ && forRead && (Queued() > 0 || readError_ != 0)) mask |= kPortReadable;
    if (usable_ && readError_ != 0) mask |= kPortGone;
    if (usable_ && forWrite && writePending_ &&
        WaitForSingleObject(writeDone_, 0) == WAIT_OBJECT_0) {
      FinishWrite(false);
    }
    if (usable_ && forWrite && !writePending_) mask |= kPortWritable;
    if (first != nullptr && first->IsSet()) mask |= kFirstEventSet;
    if (second != nullptr && second->IsSet()) mask |= kSecondEventSet;
    return mask;
  }

  bool ModemLines(int* lines) override {
    std::lock_guard<std::mutex> lock(state_);
    DWORD status = 0;
    if (!usable_ || !GetCommModemStatus(port_, &status)) return false;
    int mask = 0;
    if ((status & MS_CTS_ON) != 0) mask |= kModemCts;
    if ((status & MS_DSR_ON) != 0) mask |= kModemDsr;
    if ((status & MS_RING_ON) != 0) mask |= kModemRing;
    if ((status & MS_RLSD_ON) != 0) mask |= kModemCarrier;
    *lines = mask;
    return true;
  }

  bool SetDtr(bool on) override {
    std::lock_guard<std::mutex> lock(state_);
    return usable_ && EscapeCommFunction(port_, on ? SETDTR : CLRDTR) != FALSE;
  }

  bool Purge(bool input, bool output) override {
    std::lock_guard<std::mutex> lock(state_);
    if (!usable_) return false;
    DWORD flags = 0;
    if (input) flags |= PURGE_RXCLEAR;
    if (output) flags |= PURGE_TXCLEAR;
    return flags == 0 || PurgeComm(port_, flags) != FALSE;
  }

  bool Drain() override {
    std::lock_guard<std::mutex> lock(state_);
    if (!usable_) return false;
    if (writePending_) FinishWrite(true);
    return FlushFileBuffers(port_) != FALSE;
  }

 private:
  void Take(HANDLE port, bool adopted) {
    port_ = port;
    adopted_ = adopted;
    usable_ = received_ != nullptr && readDone_ != nullptr && writeDone_ != nullptr;
    SetupComm(port_, kBlockBytes, kBlockBytes);
    // The carrier's changes too, where the port can report them; otherwise
    // bytes alone.
    carrierWatched_ = SetCommMask(port_, EV_RXCHAR | EV_RLSD) != FALSE;
    eventsWork_ = carrierWatched_ || SetCommMask(port_, EV_RXCHAR) != FALSE;
    carrierChanged_ = false;
    readError_ = writeFailed_ = 0;
    eventPending_ = writePending_ = false;
  }

  // Bytes in the port's own queue.
  DWORD Queued() {
    COMSTAT stat{};
    DWORD errors = 0;
    return ClearCommError(port_, &errors, &stat) ? stat.cbInQue : 0;
  }

  // A wait for received bytes is pending (started now if it was not); false
  // when the port cannot wait for them.
  bool WatchForBytes() {
    if (eventPending_) return true;
    if (!eventsWork_) return false;
    eventOverlap_ = OVERLAPPED{};
    eventOverlap_.hEvent = received_;
    ResetEvent(received_);
    if (WaitCommEvent(port_, &events_, &eventOverlap_)) {
      NoteEvents();
      SetEvent(received_);
      return true;
    }
    if (GetLastError() == ERROR_IO_PENDING) {
      eventPending_ = true;
      return true;
    }
    // A port that cannot wait for its carrier (a pseudo-terminal under
    // Wine has no modem lines) may still wait for bytes.
    if (carrierWatched_) {
      carrierWatched_ = false;
      if (SetCommMask(port_, EV_RXCHAR)) return WatchForBytes();
    }
    eventsWork_ = false;
    return false;
  }

  // What an ended wait for events saw: a change of the carrier is kept
  // for the port thread.
  void NoteEvents() {
    if ((events_ & EV_RLSD) != 0) carrierChanged_ = true;
  }

  void FinishWrite(bool wait) {
    DWORD wrote = 0;
    writePending_ = false;
    if (!GetOverlappedResult(port_, &writeOverlap_, &wrote, wait ? TRUE : FALSE)) {
      writeFailed_ = GetLastError();
    }
  }

  std::mutex state_;
  HANDLE port_ = nullptr;
  bool adopted_ = false;
  bool usable_ = false;        // opened or adopted as a serial line
  HANDLE received_ = nullptr;  // the wait for received bytes ended
  HANDLE readDone_ = nullptr;
  HANDLE writeDone_ = nullptr;
  OVERLAPPED eventOverlap_{};
  OVERLAPPED readOverlap_{};
  OVERLAPPED writeOverlap_{};
  DWORD events_ = 0;
  char writeBlock_[kBlockBytes];
  bool eventPending_ = false;
  bool eventsWork_ = true;       // the port can wait for received bytes
  bool carrierWatched_ = false;  // and for changes of its carrier
  bool carrierChanged_ = false;  // seen by a wait that ended, not reported yet
  bool writePending_ = false;
  DWORD readError_ = 0;
  DWORD writeLength_ = 0;
  DWORD writeFailed_ = 0;
};

}  // namespace

std::unique_ptr<SerialPort> MakeSerialPort() { return std::make_unique<Win32SerialPort>(); }

// COM1 is the first port.  The \\.\ form also reaches COM10 and above.
std::string SerialDevicePath(int number) {
  if (number < 1) return std::string();
  return "\\\\.\\COM" + std::to_string(number);
}

}  // namespace platform
