// Finding the drop file the configuration names and handing it to the
// reader of its kind.
#include "door/drop_file.h"

#include "door/records.h"
#include "platform/process.h"
#include "util/alert.h"
#include "util/files.h"
#include "util/local_write.h"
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

void ParseDropFile(int kind, TextFile& file) {
  switch (kind) {
    case DropQuarn: ParseQuarn(file); break;
    case DropDorinfo: ParseDorinfo(file); break;
    case DropDoorSys: ParseDoorSys(file); break;
    case DropDoor32: ParseDoor32(file); break;
    default: break;
  }
}

void ReadDropFile(int kind) {
  if (kind < DropQuarn || kind > DropDoor32) return;
  // The whole name is upper-cased; the lookup forgives case, so a board that
  // writes door32.sys in lower case is found all the same.
  const std::string& dir = DoorSettings.DropFilePath;
  const std::string name = DropFileName(kind, DoorSession.NodeNumber);
  std::string found = ToUpperText(dir + name);
  if (kind == DropDorinfo && !FileIsPresent(found)) {
    std::string single = ToUpperText(dir + DropFileName(DropDorinfo, 1));
    if (FileIsPresent(single)) found = single;
  }
  if (!FileIsPresent(found)) {
    // The directory as the sysop wrote it (an upper-cased one reads as
    // another directory on a system whose paths keep their case) and the
    // name looked for; for DORINFO the per-node name, even where
    // DORINFO1.DEF was tried.
    LocalWritePipe("|07% |03u|11nable to find |15" + dir + name + "\r\n");
    AlertTune();
    platform::HaltProcess(exitcode::DropFileMissing);
  }
  TextFile file = OpenWithRetry(found);
  ParseDropFile(kind, file);
}
