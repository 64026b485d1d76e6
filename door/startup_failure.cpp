// A start-up failure: the message, the detail, the call log's outcome, and
// the caller kept from the sysop's details.
#include "door/startup_failure.h"

#include <string>

#include "comm/line_kind.h"
#include "door/call_log.h"
#include "door/command_line.h"
#include "door/records.h"
#include "platform/exit_codes.h"
#include "platform/handle.h"
#include "platform/process.h"
#include "platform/stdio_line.h"
#include "screen/console/write.h"
#include "screen/presenter/presenter.h"
#include "util/alert.h"
#include "util/local_write.h"

namespace {

bool g_callerOnStandardIo = false;

// Whether what goes to standard error reaches the caller: it is the very
// terminal, socket or pipe the caller's line is carried on.
bool CallerReadsStdErr() {
  if (g_callerOnStandardIo || DoorSession.StdioRequested || StdioOptionGiven()) {
    return platform::StdErrIsSameAs(platform::AsLine(platform::StandardInput())) ||
           platform::StdErrIsSameAs(platform::AsLine(platform::StandardOutput()));
  }
  const bool handedOver =
      DoorSettings.DropType == DropDoor32 &&
      (DoorSession.CommType == kTelnetLine || DoorSession.CommType == kSerialLine);
  return handedOver && DoorSession.CommPort >= 0 &&
         platform::StdErrIsSameAs(platform::LineHandleFromNumber(DoorSession.CommPort));
}

}  // namespace

void NoteCallerOnStandardIo() { g_callerOnStandardIo = true; }

std::string FailureWhat(std::string_view message, std::string_view detail) {
  if (!detail.empty()) return std::string(detail);
  std::string plain;
  for (std::size_t i = 0; i < message.size(); ++i) {
    if (message[i] == '|') {
      i += 2;  // the colour code's two characters
      continue;
    }
    if (message[i] != '\r' && message[i] != '\n') plain += message[i];
  }
  if (plain.rfind("% ", 0) == 0) plain.erase(0, 2);
  return plain;
}

void StartupFailure(std::string_view message, std::string_view detail, int code) {
  NoteCallOutcome(CallOutcome::StartupFailed);
  DoorSession.OutcomeDetail = FailureWhat(message, detail);
  // A console on a terminal keeps everything on the sysop's screen; only a
  // headless one writes to standard error.
  const bool callerReads = ConsoleIsHeadless() && CallerReadsStdErr();
  if (callerReads) platform::WriteStdErr(std::string(kCallerStartupText));
  if (!callerReads || !CallLogNamed()) {
    LocalWritePipe(message);
    if (!detail.empty()) {
      SetTextColour(7);
      LocalWriteText("  " + std::string(detail) + "\r\n");
    }
  }
  AlertTune();
  platform::HaltProcess(code);
}

void RefuseStartupFile(const std::string& shown, const GuardedFile& file, const FileRefusal& how) {
  const std::string plain = shown + " is " + FileTypeWords(file.type) + ", not a plain file";
  switch (file.fault) {
    case OpenFault::NotPlain: StartupFailure(how.notPlain, plain, how.notPlainCode);
    case OpenFault::TooLarge:
      StartupFailure(how.tooLarge,
                     shown + " holds more than " + std::to_string(kMaxTextFileBytes) + " bytes",
                     how.tooLargeCode);
    case OpenFault::Directory:
      StartupFailure(kFileAccessErrorText, plain, exitcode::FileUnreadable);
    case OpenFault::Unreadable:
    case OpenFault::None: break;
  }
  StartupFailure(kFileAccessErrorText, shown + " could not be opened", exitcode::FileUnreadable);
}
