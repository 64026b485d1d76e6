// The serial line: opening and closing the port, its line settings, and the
// operations the door calls on the main thread.  The port thread lives in
// serial_thread.cpp.
#include "comm/serial_comm.h"

#include <string>

#include "platform/clock.h"
#include "platform/wait.h"

namespace {

// A modem-status byte: bits 0-3 are the caller's own, the rest the lines.
constexpr std::uint8_t kKeptStatusBits = 15;
constexpr std::uint8_t kStatusCts = 16;
constexpr std::uint8_t kStatusDsr = 32;
constexpr std::uint8_t kStatusRing = 64;
constexpr std::uint8_t kStatusCarrier = 128;

// Boards write 11520 for 115200: the speed did not fit their field.
constexpr std::int32_t kShortFastBaud = 11520;
constexpr std::int32_t kFastBaud = 115200;
constexpr int kFewestDataBits = 5;
constexpr int kMostDataBits = 8;

// The pause between two looks at the port's own send queue while the exit
// waits for it to empty.
constexpr int kDrainStepMs = 2;

char KnownParity(char parity) {
  switch (parity) {
    case 'E':
    case 'M':
    case 'N':
    case 'O': return parity;
    default: return 'N';
  }
}

}  // namespace

SerialComm::SerialComm() : SerialComm(platform::MakeSerialPort()) {}

SerialComm::SerialComm(std::unique_ptr<platform::SerialPort> port)
    : QueuedComm(false), Port(std::move(port)) {}

SerialComm::~SerialComm() { ReleasePort(); }

// Opening again replaces the line that is open: its thread is stopped and
// its handle let go first, so none is leaked.
bool SerialComm::OpenPortNumber(std::uint8_t port) {
  ReleasePort();
  PortNumber = port;
  InheritedHandle = CommHandle();
  const std::string path = platform::SerialDevicePath(port);
  int error = 0;
  PortUsable = !path.empty() && Port->Open(path, &error);
  if (!PortUsable) ErrorText = "Unable to open communications port";
  PortHandle = PortUsable ? Port->Handle() : CommHandle();
  if (PortUsable) ApplyTimeouts();
  // The port's own queue sizes cannot be asked for on this platform.
  const bool started = StartThreads();
  InitFailed = !(PortUsable && started);
  return PortUsable;
}

bool SerialComm::OpenPort(std::uint8_t port, std::int32_t baud, std::uint8_t dataBits, char parity,
                          std::uint8_t stopBits) {
  const bool ok = OpenPortNumber(port);
  SetLine(baud, parity, dataBits, stopBits);
  return ok;
}

// A handle that is no serial line is kept (GetHandle reports it) but never
// read or written; the settings below then fail and say why.
void SerialComm::OpenHandle(CommHandle handle) {
  ReleasePort();
  PortHandle = handle;
  InheritedHandle = handle;
  PortNumber = -1;
  int error = 0;
  PortUsable = Port->Adopt(handle, &error);
  ApplyTimeouts();
  const bool started = StartThreads();
  InitFailed = !(PortUsable && started);
  SetLine(-1, 'N', 8, 1);
}

void SerialComm::ApplyTimeouts() {
  int error = 0;
  if (!Port->SetReadTimeouts(&error)) {
    ErrorText = CommErrorText("Error setting communications timeout: #", error);
  }
}

// One stop bit whatever is asked: the door's lines always have one.
void SerialComm::SetLine(std::int32_t baud, char parity, std::uint8_t dataBits, std::uint8_t) {
  platform::SerialLine line;
  line.baud = baud == kShortFastBaud ? kFastBaud : (baud < 0 ? -1 : baud);
  line.parity = KnownParity(parity);
  line.dataBits = dataBits >= kFewestDataBits && dataBits <= kMostDataBits ? dataBits : 8;
  int error = 0;
  if (!Port->Configure(line, &error)) {
    ErrorText = CommErrorText("Error setting up communications parameters: #", error);
  }
}

void SerialComm::SetFlowControl(bool softwareOut, bool softwareIn, bool hardware) {
  int error = 0;
  if (!Port->FlowControl(softwareOut, softwareIn, hardware, &error)) {
    ErrorText = CommErrorText("Error setting up communications parameters: #", error);
  }
  ApplyTimeouts();
}

std::int32_t SerialComm::GetBaudRate() { return Port->Speed(); }

void SerialComm::GetModemStatus(std::uint8_t&, std::uint8_t& modemStatus) {
  int lines = 0;
  if (!Port->ModemLines(&lines)) lines = 0;
  std::uint8_t status = modemStatus & kKeptStatusBits;
  if ((lines & platform::kModemCts) != 0) status |= kStatusCts;
  if ((lines & platform::kModemDsr) != 0) status |= kStatusDsr;
  if ((lines & platform::kModemRing) != 0) status |= kStatusRing;
  if ((lines & platform::kModemCarrier) != 0) status |= kStatusCarrier;
  modemStatus = status;
}

void SerialComm::GetBufferStatus(std::int32_t& recvFree, std::int32_t& sendFree,
                                 std::int32_t& recvUsed, std::int32_t& sendUsed) {
  recvFree = sendFree = recvUsed = sendUsed = 0;
  if (PortUsable && RecvWake != nullptr && Port->InputWaiting() > 0) RecvWake->Set();
  if (RecvBuffer != nullptr) {
    recvFree = RecvBuffer->Free();
    recvUsed = RecvBuffer->Used();
  }
  if (SendBuffer != nullptr) {
    sendFree = SendBuffer->Free();
    sendUsed = SendBuffer->Used();
  }
}

void SerialComm::SetDtr(bool on) { Port->SetDtr(on); }

// The port thread watches the port itself; the prod only matters when
// bytes wait in the port that it has not taken yet.
bool SerialComm::CharAvailable() {
  if (RecvBuffer == nullptr) return false;
  if (RecvBuffer->Used() == 0 && PortUsable && RecvWake != nullptr && Port->InputWaiting() > 0) {
    RecvWake->Set();
  }
  return RecvBuffer->Used() > 0;
}

bool SerialComm::Carrier() {
  int lines = 0;
  return Port->ModemLines(&lines) && (lines & platform::kModemCarrier) != 0;
}

CommHandle SerialComm::GetHandle() { return PortHandle; }

// The thread is stopped even when the port never opened: the open started
// it all the same.
void SerialComm::Close() { ReleasePort(); }

// The board owns a handle it handed over: it is left open, so that it is
// still there for the board and for a ResumeCom that takes it over again.
void SerialComm::ReleasePort() {
  StopThreads();
  Port->Close();
  PortHandle = CommHandle();
  PortUsable = false;
}

// Nothing queued yet: the port thread should look at the port now.
void SerialComm::ReceiveWanted() { RecvWake->Set(); }

void SerialComm::PurgePortOutput() {
  if (PortUsable) Port->Purge(false, true);
}

void SerialComm::PurgePortInput() {
  if (PortUsable) Port->Purge(true, false);
}

void SerialComm::ResumeCom(bool reopen) {
  if (!reopen) {
    InitFailed = !StartThreads();
  } else if (PortNumber != -1) {
    OpenPortNumber(static_cast<std::uint8_t>(PortNumber));
  } else {
    OpenHandle(InheritedHandle);
  }
}

void SerialComm::FlushOutput(void (*slice)()) {
  if (PortUsable) Port->Drain();
  CommObject::FlushOutput(slice);
}

bool SerialComm::DrainOutput(int ms) {
  const std::int64_t deadline = platform::MonotonicMs() + (ms > 0 ? ms : 0);
  if (!CommObject::DrainOutput(ms)) return false;
  while (PortUsable) {
    // -1: the port cannot tell; nothing more to wait for then.
    if (Port->OutputWaiting() <= 0) return true;
    if (!Carrier()) return false;
    const std::int64_t left = deadline - platform::MonotonicMs();
    if (left <= 0) return false;
    platform::WaitMs(left < kDrainStepMs ? static_cast<int>(left) : kDrainStepMs);
  }
  return true;
}
