#pragma once
// The door's command line: /L local mode, /N<node>, /P<drop-file directory>,
// /? help, /S caller on standard input/output, /V version; "-" works as the
// prefix too.
// Only the character after the prefix selects the option (/LOCAL is /L).
#include <cstddef>

// Parameters looked at; the rest of a longer command line is ignored.
constexpr std::size_t kMaxCommandParams = 15;
// Each parameter is upper-cased and cut to this many characters before it is
// looked at; a /P value is taken from the whole parameter instead, since a
// directory cut short names another directory, and keeps its letter case
// (the drop-file lookup upper-cases it; messages show it as written).
constexpr std::size_t kCommandParamLength = 35;

// Reads platform::CommandLineParams(): clears LocalRequested and LocalMode,
// sets NodeNumber (1 unless /N gives another), LocalRequested, StdioRequested
// and DoorSettings.DropFilePath (ending in a path separator afterwards).
// For /? shows the help and ends the process (exit code 0).
void ParseCommandLine();

// Whether the command line asks for /S, without applying anything: the
// console must know before the rest of the command line is read (after the
// configuration file) whether the caller is on standard input/output.
bool StdioOptionGiven();

// The command-line help on the local console (and on standard error when
// the console is headless); ends the process with exit code 0.
[[noreturn]] void ShowCommandLineHelp();

// True when one of the parameters looked at is /V (or -V, /VERSION), with
// no /? before it.  The door then only tells its version: it is asked
// before anything else, so that it needs no configuration file and leaves
// the terminal alone.
bool VersionRequested();

// Writes "ansi <version>" and a line end to standard output and ends the
// process (exit code 0).
[[noreturn]] void ShowVersion();
