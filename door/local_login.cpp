// The sysop's login at the local keyboard for a session without a line.
#include "door/local_login.h"

#include <string>

#include "door/records.h"
#include "screen/console/write.h"
#include "screen/keys/console_keys.h"
#include "screen/presenter/presenter.h"
#include "util/local_write.h"
#include "util/strings.h"

namespace {

// Dark grey rule of 78 characters: dot, dash, 74 horizontal lines, dash, dot.
constexpr int kRuleLength = 74;
constexpr char kSmallDot = '\xF9';
constexpr char kHorizontalLine = '\xC4';

std::string FrameLine() {
  return std::string("|08") + kSmallDot + "-" + RepeatChar(kHorizontalLine, kRuleLength) + "-" +
         kSmallDot + "\r\n";
}

}  // namespace

void LocalLogin() {
  ClearWindow();
  LocalWritePipe(FrameLine());
  LocalWritePipe("  |07l|15ocal |07l|15ogin\r\n");
  LocalWritePipe(FrameLine());
  ConsoleWrite("\r\n");
  LocalWritePipe("|15e|07nter |15y|07our |15n|07ame |08(|07or <enter> for |15" +
                 DoorSettings.SysopName + "|08\r\n");
  LocalWritePipe(":|07");

  // Without a keyboard the line ends at once, empty: the sysop's name.
  const bool canType = ConsoleHasKeyboard();
  // Stored exactly as typed: not trimmed, not upper-cased.
  std::string typed = ConsoleReadLine();
  StoreText(CallerInfo.UserName, typed.empty() ? DoorSettings.SysopName : typed, cap::UserName);
  if (!canType) {
    // Said where a sysop without a terminal reads (standard error), so that
    // the session waiting at its menu is not taken for a login that hangs.
    ConsoleLogText("\r\n% no keyboard: logged in as " + CallerInfo.UserName +
                   "; the menu ends after " + NumberToText(DoorSettings.InactivityMinutes) +
                   " minutes without a key\r\n");
  }

  CallerInfo.UserRecord = 1;
  CallerInfo.RealName = "SysOp";
  CallerInfo.Location = "Somewhere";
  CallerInfo.TimeLimit = 999;
  DoorSession.CommPort = 0;
  DoorSession.BaudRate = 0;
  DoorSession.DteRate = 0;
  CallerInfo.PhoneNumber = "(000)000-0000";
  CallerInfo.BirthDate = "01/01/80";
  DoorSession.LocalMode = true;
}
