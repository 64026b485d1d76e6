#pragma once
// The door's command line: /L local mode, /N<node>, /P<drop-file directory>,
// /? help, /S caller on standard input/output, /V version, /G<file> call
// log, /I<minutes> inactivity time-out, /A automatic terminal report; "-"
// works as the prefix too, and --help, -h and --version are the help and
// the version as well.
// Only the character after the prefix selects the option (/LOCAL is /L).
#include <cstddef>
#include <string>

// Parameters looked at; the rest of a longer command line is ignored.
constexpr std::size_t kMaxCommandParams = 15;
// Each parameter is upper-cased and cut to this many characters before it is
// looked at; a /P value is taken from the whole parameter instead, since a
// directory cut short names another directory, and keeps its letter case
// (the drop-file lookup upper-cases it; messages show it as written).
constexpr std::size_t kCommandParamLength = 35;

// The inactivity time-out /I takes, in minutes.
constexpr int kFewestInactivityMinutes = 1;
constexpr int kMostInactivityMinutes = 60;

// Reads platform::CommandLineParams(): clears LocalRequested and LocalMode,
// sets NodeNumber (1 unless /N gives another), LocalRequested, StdioRequested,
// ReportOffered (/A), DoorSettings.InactivityMinutes (/I) and
// DoorSettings.DropFilePath (ending in a path separator afterwards).  For
// /? shows the help and ends the process (exit code 0); an /I outside 1 to
// 60 ends it as a start-up failure (exit code 2).
void ParseCommandLine();

// The file /G names, as it was given (the last /G counts); "" for none.
std::string CallLogOption();

// Whether /L is given, and the node the command line selects (1 unless /N
// gives another), for a record of the call before the command line is
// applied.
bool LocalOptionGiven();
int NodeFromCommandLine();

// Whether the command line asks for /S, without applying anything: the
// console must know before the rest of the command line is read (after the
// configuration file) whether the caller is on standard input/output.
bool StdioOptionGiven();

// The command-line help on the local console (and on standard error when
// the console is headless); ends the process with exit code 0.
[[noreturn]] void ShowCommandLineHelp();

// True when one of the parameters looked at is /V (or -V, /VERSION,
// --version), with no help option before it.  The door then only tells its
// version: it is asked before anything else, so that it needs no
// configuration file and leaves the terminal alone.
bool VersionRequested();

// Writes "ansi <version>" and a line end to standard output and ends the
// process (exit code 0).
[[noreturn]] void ShowVersion();
