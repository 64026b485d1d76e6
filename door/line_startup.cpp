#include "door/line_startup.h"

#include <string>

#include "comm/dispatch.h"
#include "door/records.h"
#include "door/startup_failure.h"
#include "platform/error_text.h"
#include "platform/exit_codes.h"
#include "platform/line_object.h"
#include "platform/serial.h"
#include "platform/stdio_line.h"
#include "screen/presenter/presenter.h"
#include "util/strings.h"

namespace {

constexpr std::string_view kLineFailureText = "|07% |03e|11rror initializing fossil driver!\r\n";

// The line did not start: the door ends before anything reaches the caller
// (the board gets its handle back as it gave it).
[[noreturn]] void LineFailure(const std::string& what) {
  StartupFailure(kLineFailureText, what, exitcode::PortNotOpened);
}

std::string HandleText() {
  return "handle " + NumberToText(DoorSession.CommPort) + " on line 2 of door32.sys";
}

// What is wrong with the handle a door32.sys names for a line of `kind`;
// "" when it is a line of that kind.  Only a TCP connection is a telnet
// line: a datagram socket or a socket of this machine (a socket pair)
// looks like one to every call the line makes, and would hold the door for
// the whole inactivity time with nobody there.
std::string HandleFault(std::int32_t kind) {
  const platform::LineObject object =
      platform::LineObjectOf(platform::LineHandleFromNumber(DoorSession.CommPort));
  if (kind == kSerialLine) {
    switch (object) {
      case platform::LineObject::SerialLine: return "";
      case platform::LineObject::NotOpen: return HandleText() + " is not an open port";
      default: return HandleText() + " is not an open port (it is open, but no serial port)";
    }
  }
  switch (object) {
    case platform::LineObject::TcpStream: return "";
    case platform::LineObject::NotOpen: return HandleText() + " is not an open socket";
    case platform::LineObject::DatagramSocket:
      return HandleText() + " is a datagram (UDP) socket, not a TCP connection";
    case platform::LineObject::LocalSocket:
      return HandleText() + " is a local (unix) socket, not a TCP connection";
    case platform::LineObject::OtherSocket:
      return HandleText() + " is a socket, but not a TCP connection";
    default: return HandleText() + " is not an open socket (it is open, but no socket)";
  }
}

// A door32.sys line: the board's handle, checked before anything is sent.
void OpenHandedOverLine() {
  const std::int32_t kind = DoorSession.CommType;
  // Only serial and telnet handles can be taken over; anything else would
  // leave the door with no line to talk on.
  if (kind != kSerialLine && kind != kTelnetLine) {
    StartupFailure("|07% |03u|11nknown comm type on line 1 of door32.sys!\r\n",
                   "comm type " + NumberToText(kind) +
                       " on line 1 of door32.sys is none of 0 local, 1 serial, 2 telnet",
                   exitcode::PortNotOpened);
  }
  if (kind == kTelnetLine && DoorSession.CommPort < 0) {
    // A board that runs its doors on standard input/output writes no
    // handle; the terminal the door was given is then the caller's, and
    // the sysop's picture must not be painted on it.
    ConsoleLetGoOfTerminal();
    NoteCallerOnStandardIo();
    LineFailure("door32.sys names no socket (handle -1): a board that runs doors on standard "
                "input/output needs /S");
  }
  const std::string fault = HandleFault(kind);
  if (!fault.empty()) LineFailure(fault);
  CommCreate(kind);
  CommOpenHandle(platform::LineHandleFromNumber(DoorSession.CommPort));
}

// The comm object's own account of its start: a line whose threads did
// not start (or whose socket library did not) has nobody behind it.
void CheckLineStarted(const std::string& line) {
  if (ActiveComm == nullptr || !ActiveComm->InitFailed) return;
  std::string what = line + " did not start";
  if (!ActiveComm->ErrorText.empty()) what += ": " + ActiveComm->ErrorText;
  // The threads that did start are stopped; the board's handle stays open.
  ActiveComm->PauseCom(false);
  LineFailure(what);
}

}  // namespace

void OpenLine() {
  if (DoorSession.LocalMode) return;
  if (DoorSession.StdioRequested) {
    // The board keeps the protocol and hands over standard input/output.
    for (platform::StreamHandle stream : {platform::StandardInput(), platform::StandardOutput()}) {
      if (!platform::StandardStreamGiven(stream)) {
        LineFailure(std::string(stream == platform::StandardInput() ? "standard input"
                                                                    : "standard output") +
                    " is not open: /S needs the caller's line there");
      }
    }
    CommCreate(kStdioLine);
    CommOpenHandle(CommHandle());
    CheckLineStarted("the line on standard input/output");
  } else if (DoorSettings.DropType == DropDoor32) {
    OpenHandedOverLine();
    CheckLineStarted(std::string(DoorSession.CommType == kSerialLine ? "the serial line on "
                                                                     : "the telnet line on ") +
                     HandleText());
  } else {
    const auto port = static_cast<std::uint8_t>(DoorSession.CommPort);
    CommCreate(kSerialLine);
    if (!CommOpenPort(port, DoorSession.BaudRate, 8, 'N', 1)) {
      const std::string device = platform::SerialDevicePath(port);
      std::string what = "serial port COM" + NumberToText(port);
      what += device.empty() ? " names no port on this system"
                             : " (" + device + ") could not be opened";
      // The system's reason for the open itself (no such device, no
      // permission): the line settings after it only fail for want of it.
      if (ActiveComm != nullptr && ActiveComm->OpenErrorCode != 0) {
        what += ": " + platform::ErrorMessage(ActiveComm->OpenErrorCode);
      } else if (ActiveComm != nullptr && !ActiveComm->ErrorText.empty()) {
        what += ": " + ActiveComm->ErrorText;
      }
      LineFailure(what);
    }
    CheckLineStarted("serial port COM" + NumberToText(port));
  }
  DoorSession.LineOpen = true;
}
