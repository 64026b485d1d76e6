// The one comm object and the plain procedures the door reaches it through.
// With no object (local mode, a kind that makes none) every procedure is
// safe: no carrier, nothing available, nothing sent.
#include "comm/dispatch.h"

#include <memory>

#include "comm/serial_comm.h"
#include "comm/stdio_comm.h"
#include "comm/telnet_comm.h"

CommObject* ActiveComm = nullptr;
std::int32_t ActiveCommType = 0;

namespace {

// The object CommCreate made; it lives until the process ends (or a test
// replaces it).
std::unique_ptr<CommObject> g_created;

}  // namespace

void CommUnitInit() { ActiveComm = nullptr; }

void CommCreate(std::int32_t kind) {
  ActiveCommType = kind;
  ActiveComm = nullptr;
  g_created.reset();
  switch (kind) {
    case kSerialLine: g_created = std::make_unique<SerialComm>(); break;
    case kTelnetLine: g_created = std::make_unique<TelnetComm>(); break;
    case kStdioLine: g_created = std::make_unique<StdioComm>(); break;
    default: break;
  }
  ActiveComm = g_created.get();
  if (ActiveComm != nullptr) ActiveComm->SetThreadProcs(ReaderThreadEntry, WriterThreadEntry);
}

void CommOpenHandle(CommHandle handle) {
  if (ActiveComm != nullptr) ActiveComm->OpenHandle(handle);
}

bool CommOpenPort(std::uint8_t port, std::int32_t baud, std::uint8_t dataBits, char parity,
                  std::uint8_t stopBits) {
  return ActiveComm != nullptr && ActiveComm->OpenPort(port, baud, dataBits, parity, stopBits);
}

void CommSetDtr(bool on) {
  if (ActiveComm != nullptr) ActiveComm->SetDtr(on);
}

bool CommCharAvailable() { return ActiveComm != nullptr && ActiveComm->CharAvailable(); }

bool CommCarrier() { return ActiveComm != nullptr && ActiveComm->Carrier(); }

char CommGetChar() { return ActiveComm != nullptr ? ActiveComm->GetChar() : '\0'; }

bool CommSendChar(char c) { return ActiveComm != nullptr && ActiveComm->SendChar(c); }

void CommClose() {
  if (ActiveComm != nullptr) ActiveComm->Close();
}

bool CommAskClientTerminal() { return ActiveComm != nullptr && ActiveComm->AskClientTerminal(); }

TerminalTold CommClientTerminalTold() {
  return ActiveComm != nullptr ? ActiveComm->ClientTerminalTold() : TerminalTold{};
}

void CommEndClientQuestions() {
  if (ActiveComm != nullptr) ActiveComm->EndClientQuestions();
}

void CommInstallForTest(CommObject* object, std::int32_t kind) {
  // An object CommCreate made is stopped and freed first, so no thread of
  // it runs on into the next test.
  g_created.reset();
  ActiveComm = object;
  ActiveCommType = kind;
}
