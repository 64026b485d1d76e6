#pragma once
// The door's three global records.  They live for the whole process, start
// zero-filled, get their defaults from DoorInit and are filled by start-up.
// Texts are CP437 byte strings; a field with a capacity (cap) keeps the
// first characters of a longer value (StoreText).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

// Drop-file kind, configuration line 1.
enum DropFileType : std::uint8_t {
  DropNone = 0,
  DropQuarn = 1,
  DropDorinfo = 2,
  DropDoorSys = 3,
  DropDoor32 = 4,
};

// The capacities of the records' texts: a longer value that a file or the
// sysop gives (the caller's fields, the sysop's and the board's names, the
// board's software) is cut to its field's capacity (StoreText).  The
// program's own texts (its names, the limits' texts) are kept as the
// program sets them, and DropFilePath keeps the whole path up to
// kPathCapacity (door/config_file.h), for a directory cut short names
// another one.
namespace cap {
constexpr std::size_t ConfigFileName = 20;
constexpr std::size_t DoorName = 30;
constexpr std::size_t LimitText = 60;  // TimeUpText, InactivityText, KickText
constexpr std::size_t SysopName = 30;
constexpr std::size_t BbsName = 40;
constexpr std::size_t DropFilePath = 60;
constexpr std::size_t BbsSoftware = 60;
constexpr std::size_t UserName = 30;
constexpr std::size_t RealName = 30;
constexpr std::size_t Location = 30;
constexpr std::size_t PhoneNumber = 14;
constexpr std::size_t BirthDate = 8;
constexpr std::size_t Text = 255;  // any other text
}  // namespace cap

// The first `capacity` characters of `value`.
std::string CutText(std::string_view value, std::size_t capacity);
inline void StoreText(std::string& field, std::string_view value, std::size_t capacity) {
  field = CutText(value, capacity);
}

// How the call ended, as the call log words it.  Whatever ends the session
// notes it just before the end; a signal is told by the signal itself.
enum class CallOutcome : std::uint8_t {
  Unknown,        // nothing noted: a signal, or an unforeseen end
  NotACall,       // the command-line help: nobody called
  Quit,           // the caller quit the menu
  TimeUp,         // the time limit ran out
  Inactive,       // the inactivity time-out
  SysopHangup,    // the sysop hung up (alt-H)
  Kicked,         // the sysop sent the caller back (alt-K)
  CarrierLost,    // the line went
  StartupFailed,  // the door could not start; OutcomeDetail says why
};

// What the door is and how it runs: the program's names and colours, the
// defaults DoorInit gives, the configuration's fields and the command
// line's.
struct TDoorSettings {
  std::string ConfigFileName;
  std::string DoorName;
  std::uint8_t ChatSysopFg = 0;
  std::uint8_t ChatSysopBg = 0;
  std::uint8_t ChatUserFg = 0;
  std::uint8_t ChatUserBg = 0;
  std::uint8_t StatusBarBg = 0;
  std::uint8_t StatusBracketColour = 0;
  std::uint8_t StatusTextColour = 0;
  std::uint8_t StatusHighColour = 0;
  bool StatusBarEnabled = false;
  std::string TimeUpText;
  std::string InactivityText;
  std::int32_t InactivityMinutes = 0;
  std::string KickText;
  std::string ProgramDir;  // ends in a separator; whole path kept
  std::string StartDir;    // ends in a separator; whole path kept
  std::string SysopName;
  std::string BbsName;
  std::uint8_t DropType = DropNone;
  std::string DropFilePath;
  std::string BbsSoftware;
};

// Who the caller is: from the drop file, or the local login.
struct TCallerInfo {
  std::int32_t UserRecord = 0;
  std::string UserName;
  std::string RealName;
  std::string Location;
  std::int32_t TimeLimit = 0;
  std::int32_t SecurityLevel = 0;
  std::string PhoneNumber;
  std::string BirthDate;
};

// This call as it runs: how the caller is connected, the clocks, the last
// key and its flags, the sysop's requests, how the call ends.
struct TDoorSession {
  bool LocalMode = false;
  bool LocalRequested = false;
  bool StdioRequested = false;  // /S: the caller's line is standard input/output
  bool ReportOffered = false;   // /A: the menu offers the automatic terminal report
  bool LastKeyLocal = false;
  std::uint8_t NodeNumber = 0;
  std::uint8_t CommType = 0;  // door32.sys: the line kind (comm/line_kind.h)
  std::int32_t CommPort = 0;
  std::int32_t BaudRate = 0;
  std::int32_t DteRate = 0;
  platform::ClockReading StartTime;
  std::int32_t LastShownMinutes = 0;
  bool KeyUp = false;
  bool KeyDown = false;
  bool KeyLeft = false;
  bool KeyRight = false;
  bool KeyHome = false;
  bool KeyEnd = false;
  bool KeyDelete = false;
  bool HangupRequested = false;
  bool SysopKeyHandled = false;
  bool InChat = false;
  bool ChatEndRequested = false;
  bool StatusHelpShown = false;
  bool LineOpen = false;
  platform::ClockReading LastKeyTime;
  // For the call log (door/call_log.h).
  CallOutcome Outcome = CallOutcome::Unknown;
  std::string OutcomeDetail;  // what failed, for StartupFailed
  std::string CallSummary;    // "; "-separated summaries other features added
};

extern TDoorSettings DoorSettings;
extern TCallerInfo CallerInfo;
extern TDoorSession DoorSession;

// Notes how the call ends, for the call log, just before the end.
inline void NoteCallOutcome(CallOutcome outcome) { DoorSession.Outcome = outcome; }

// Adds a short summary of something the call found (a feature's report) to
// the call's record; the call log line carries it after the outcome, as
// "; <summary>".  Control characters become blanks; each summary is cut to
// kCallSummaryLength characters, and one that would take the record past
// kCallSummariesLength in all is dropped.
void AddCallSummary(std::string_view summary);
constexpr std::size_t kCallSummaryLength = 200;
constexpr std::size_t kCallSummariesLength = 1000;

// Default texts.
inline constexpr std::string_view kDefaultTimeUpText =
    "|07S|15orry, time's up!  |07R|15eturning to BBS ...";
inline constexpr std::string_view kDefaultInactivityText =
    "|07% |02i|10nactivity |02t|10imeout, returning to bbs ...";
inline constexpr std::string_view kDefaultKickText = "|08% |07returning to bbs |08%";
