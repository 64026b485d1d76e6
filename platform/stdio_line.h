#pragma once
// The caller's line as most boards hand it to a door: the connection on
// standard input and standard output, the protocol done by the board.  The
// two descriptors may be pipes, a socket or a terminal, and the board shares
// their open file descriptions with the door, so nothing here changes their
// file status flags (a non-blocking flag set here would be the board's too).
// Instead every read and write follows a wait that said it can go ahead: a
// read after the descriptor reported input, a write of at most one atomic
// pipe chunk after it reported room, and a socket is always asked with a
// per-call "do not wait" flag.
#include "platform/handle.h"
#include "platform/io_result.h"

namespace platform {

class Event;

// The process's own standard input and output.
StreamHandle StandardInput();
StreamHandle StandardOutput();
// Whether a standard stream was open when the process started.  A board
// that closed one hands the door no line there, even once the process has
// put something harmless in its place so that no later file takes it.
bool StandardStreamGiven(StreamHandle stream);

// One end of the line and what kind of object it is.
struct StdioEnd {
  StreamHandle stream;
  bool socket = false;  // send/recv with per-call flags instead of read/write
};
// `stream` as an end of the line: whether it is a socket is told once here.
StdioEnd StdioEndOf(StreamHandle stream);

// One read of up to `count` bytes; 0 bytes moved: the input is at its end.
IoResult StdioRead(const StdioEnd& end, void* buffer, int count);
// One write of up to `count` bytes; to a descriptor that is no socket at
// most StdioWriteChunk() bytes, which a pipe that reported room takes
// without waiting.
IoResult StdioWrite(const StdioEnd& end, const void* buffer, int count);
int StdioWriteChunk();

// What the waits report (a mask); 0 means the time-out passed.
constexpr int kStdioInputReady = 1;   // readable, at its end, or failed
constexpr int kStdioOutputGone = 2;   // the output reports an error or a hang-up
constexpr int kStdioOutputReady = 4;  // the output takes bytes (or failed)
constexpr int kStdioWakeSet = 8;

// Wait up to `ms` for input on `in`, trouble on `out` or the event.  No
// stream or a null event leaves that source out.
int WaitStdioInput(const StdioEnd& in, const StdioEnd& out, const Event* wake, int ms);
// Wait up to `ms` until `out` takes bytes or the event is set.
int WaitStdioOutput(const StdioEnd& out, const Event* wake, int ms);

// For the calling thread only: a write into a pipe nobody reads any more
// fails with a broken-pipe result instead of raising a signal that would
// end the process.
void StdioNoBrokenPipeSignal();

// A board that gives the door a pseudo-terminal reads its master side and
// expects single keys: when `in` is a terminal, its mode is saved and it is
// switched to raw (no echo, no line editing, no signals from keys, 8-bit
// data, no output processing); true when that was done.  The mode is not
// file status, so the board sees it only while the door runs:
// StdioGiveBackTerminal puts the saved mode back (nothing when none is
// saved).  One terminal at a time.
bool StdioTakeTerminal(StreamHandle in);
void StdioGiveBackTerminal();
// For a fatal-signal handler (process.h): the saved mode back at once.
// Async-signal-safe; nothing when no mode is saved.
void StdioEmergencyGiveBackTerminal();

// Lets go of the door's references to the line: each descriptor is pointed
// at the null device, so the board sees the end of the door's output while
// the numbers stay taken (no later open can land on 0 or 1 and receive
// stray bytes).  The board's own descriptors are untouched.
void StdioReleaseEnds(StreamHandle in, StreamHandle out);

}  // namespace platform
