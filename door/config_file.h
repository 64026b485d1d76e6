#pragma once
// The configuration file: which kind of drop file the board writes, where it
// lies, and the sysop's and the board's names.  Four lines, one value each,
// taken exactly as they stand (no trimming, no comments); lines after the
// fourth are ignored.
#include <cstddef>
#include <cstdint>
#include <string>

class TextFile;

// Each configuration line is read as at most this many characters.
constexpr std::size_t kConfigLineLength = 60;

// Longest directory text the door keeps.  A directory cut short names
// another directory, so directory fields (configuration line 2, /P,
// DropFilePath) keep the whole path up to the longest one Linux opens.
constexpr std::size_t kPathCapacity = 4096;

// The four line texts of the configuration file as read, for the start-up
// while it runs.  DropKind is what ReadDropFile is given (after
// TextToNumber); DropDir is the configured drop-file directory, ending in the
// path separator.  DoorSettings.DropFilePath starts as a copy of DropDir and
// is the working copy that the /P option replaces.
struct ConfigLines {
  std::string DropKind;   // line 1, at most 60 characters
  std::string DropDir;    // line 2, whole path, ending in a separator (the system's added)
  std::string SysopName;  // line 3, at most 60 characters (the record keeps 30)
  std::string BbsName;    // line 4, at most 60 characters (the record keeps 40)
};

// What is wrong with a configuration file's text, if anything.
enum class ConfigFault {
  None,
  TooFewLines,  // fewer than four lines
  BadDropType,  // line 1 is not a number from 1 to 4
};

struct ConfigParse {
  ConfigFault fault = ConfigFault::None;
  ConfigLines lines;          // the lines read so far
  std::uint8_t dropType = 0;  // 1-4 when fault is None
};

// Returns the file's lines, or the fault that refuses them; no side
// effects, so the rules can be tried on any text.
ConfigParse ParseConfigText(TextFile& file);

// Stores a fault-free parse in DoorSettings: DropType, DropFilePath,
// SysopName (first 30), BbsName (first 40).
void StoreConfig(const ConfigParse& parsed);

// Returns the four line texts of DoorSettings.ConfigFileName, read from the
// current directory, once its fields are stored.  Does not return when the
// file is missing or no plain file (exit code 1), too short, too large or
// names a bad drop-file kind (exit code 2), or cannot be read (exit
// code 3): each ending shows its message on the local console and plays the
// alert tune (StartupFailure).
ConfigLines ReadConfigFile();
