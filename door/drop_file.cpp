// Finding the drop file the configuration names and handing it to the
// reader of its kind.
#include "door/drop_file.h"

#include <string>

#include "door/records.h"
#include "door/startup_failure.h"
#include "platform/exit_codes.h"
#include "platform/files.h"
#include "util/files.h"
#include "util/strings.h"

std::string DropFileName(int kind, int node) {
  switch (kind) {
    case DropQuarn: return "QUARN" + NumberToText(node) + ".SYS";
    case DropDorinfo: return "DORINFO" + NumberToText(node) + ".DEF";
    case DropDoorSys: return "DOOR.SYS";
    case DropDoor32: return "DOOR32.SYS";
    default: return {};
  }
}

std::int32_t PortDigit(const std::string& line) {
  // Only the fourth character counts: "COM12" is port 1.
  if (line.size() < 4 || line[3] < '0' || line[3] > '9') return 0;
  return line[3] - '0';
}

std::int32_t LineNumber(const std::string& line) {
  std::size_t end = line.size();
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  return TextToNumber(std::string_view(line).substr(0, end));
}

std::string DorinfoLetterName(int node) {
  constexpr int kFirstLetterNode = 11;  // node 10 is '0', node 11 'A'
  constexpr int kLastLetterNode = kFirstLetterNode + 25;
  if (node == 10) return "DORINFO0.DEF";
  if (node < kFirstLetterNode || node > kLastLetterNode) return {};
  return std::string("DORINFO") + static_cast<char>('A' + (node - kFirstLetterNode)) + ".DEF";
}

DropFault ParseDropFile(int kind, TextFile& file) {
  if (kind < DropQuarn || kind > DropDoor32) return DropFault::None;
  if (file.AtEnd()) return DropFault::NoLines;
  switch (kind) {
    case DropQuarn: ParseQuarn(file); break;
    case DropDorinfo: ParseDorinfo(file); break;
    case DropDoorSys: ParseDoorSys(file); break;
    case DropDoor32: return ParseDoor32(file);
    default: break;
  }
  return DropFault::None;
}

namespace {

// The drop file of `kind` as it is looked up (upper-cased: the lookup
// forgives case, so a board that writes door32.sys in lower case is found
// all the same); "" when there is none.
std::string FindDropFile(int kind, const std::string& dir, int node) {
  const std::string named = ToUpperText(dir + DropFileName(kind, node));
  if (FileIsPresent(named)) return named;
  if (kind != DropDorinfo) return "";
  // Boards that name the file by one character past node 9 (DORINFOa.DEF
  // for node 11), then the one file of a single-node board.
  for (const std::string& other : {DorinfoLetterName(node), DropFileName(DropDorinfo, 1)}) {
    if (other.empty()) continue;
    const std::string candidate = ToUpperText(dir + other);
    if (FileIsPresent(candidate)) return candidate;
  }
  return "";
}

}  // namespace

void ReadDropFile(int kind) {
  if (kind < DropQuarn || kind > DropDoor32) return;
  const std::string& dir = DoorSettings.DropFilePath;
  const std::string name = DropFileName(kind, DoorSession.NodeNumber);
  // The directory as the sysop wrote it (an upper-cased one reads as
  // another directory on a system whose paths keep their case) and the
  // name looked for; for DORINFO the per-node name, even where the others
  // were tried.
  const std::string missing = "|07% |03u|11nable to find |15" + dir + name + "\r\n";
  const std::string found = FindDropFile(kind, dir, DoorSession.NodeNumber);
  if (found.empty()) StartupFailure(missing, "", exitcode::DropFileMissing);
  // The file as it is spelt on disk, as a whole path.
  const std::string onDisk = platform::ResolvePath(found);
  const std::string shown = FullPath(onDisk.empty() ? found : onDisk);
  GuardedFile opened = OpenWithRetry(found);
  if (opened.fault != OpenFault::None) {
    RefuseStartupFile(shown, opened,
                      {missing, exitcode::DropFileMissing, "|07% |03d|11rop file too large!\r\n",
                       exitcode::DropFileMissing});
  }
  switch (ParseDropFile(kind, opened.text)) {
    case DropFault::NoLines:
      StartupFailure("|07% |03e|11mpty drop file!\r\n",
                     "line 1 of " + shown + " is missing: the file holds no line at all",
                     exitcode::DropFileMissing);
    case DropFault::BadCommType:
      StartupFailure("|07% |03i|11nvalid comm type on line 1 of door32.sys!\r\n",
                     "line 1 of " + shown + " is not a number (0 local, 1 serial, 2 telnet)",
                     exitcode::DropFileMissing);
    case DropFault::None: break;
  }
}
