#pragma once
// The one comm object the door uses, and the plain procedures through which
// the door reaches it.  With no object (local mode, a kind that makes none)
// every procedure is safe: no carrier, nothing available, nothing sent, and
// CommGetChar gives 0.
#include <cstdint>

#include "comm/comm_object.h"
#include "comm/line_kind.h"
#include "comm/thread_entry.h"

extern CommObject* ActiveComm;       // none until CommCreate
extern std::int32_t ActiveCommType;  // a line kind (line_kind.h)

// Forgets the active object: none until CommCreate.
void CommUnitInit();
// kSerialLine makes a SerialComm, kTelnetLine a TelnetComm, kStdioLine a
// StdioComm, whose threads will run the entries of thread_entry.h; any
// other kind makes no object (ActiveComm stays none).  An object made
// before is freed first.
void CommCreate(std::int32_t kind);
void CommOpenHandle(CommHandle handle);
bool CommOpenPort(std::uint8_t port, std::int32_t baud, std::uint8_t dataBits, char parity,
                  std::uint8_t stopBits);
void CommSetDtr(bool on);
bool CommCharAvailable();
bool CommCarrier();
char CommGetChar();
bool CommSendChar(char c);
void CommClose();
// The caller's client asked about its terminal, and what it told
// (CommObject::AskClientTerminal); without a line nothing is asked.
bool CommAskClientTerminal();
TerminalTold CommClientTerminalTold();
void CommEndClientQuestions();

// Test seam: make `object` the active comm object of the given kind (the
// dispatch does not own it).  Pass nullptr to remove it.
void CommInstallForTest(CommObject* object, std::int32_t kind);
