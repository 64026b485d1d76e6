#pragma once
// The one comm object the door uses, and the plain procedures through which
// the door reaches it.
#include <cstdint>

#include "comm/comm_object.h"
#include "comm/line_kind.h"
#include "comm/thread_entry.h"

extern CommObject* ActiveComm;       // none until CommCreate
extern std::int32_t ActiveCommType;  // a line kind (line_kind.h)

void CommUnitInit();
// kSerialLine makes a SerialComm, kTelnetLine a TelnetComm, kStdioLine a
// StdioComm; any other kind makes no object (ActiveComm stays none).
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
