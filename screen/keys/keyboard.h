#pragma once
// The sysop's keyboard behind KeyWaiting and ReadKeyCode: a queue of PC keys
// decoded from the terminal, and the keys tests inject.
//
// Injected keys stand for a person typing: each key (a 0 and its scan code
// count as one) enters the queue only when the queue is empty and someone
// looks for a key, so dropping type-ahead never loses an injected key.
#include <cstdint>
#include <string_view>

#include "platform/handle.h"

// Read the terminal from now on; `input` (what becomes ready when a key is
// typed) is registered with the main thread's wait so typing wakes it.
void KeyboardStart(platform::WaitHandle input);
// The same for a cell console (cell_console.h), whose keys come as PC keys.
void KeyboardStartConsole(platform::WaitHandle input);
// Stop reading the terminal (restore, or the terminal is gone).
void KeyboardStop();

// Bytes that came from the terminal at `nowMs` (monotonic milliseconds):
// decoded and queued.  The reading path calls this; tests call it to play
// the terminal.
void KeyboardReceive(std::string_view bytes, std::int64_t nowMs);

// Bring the queue up to date without waiting: what the terminal has sent,
// a lone ESC that has become a key, the next injected key.
void KeyboardPoll();

// A key waits in the queue (after the last KeyboardPoll).
bool KeyboardHasKey();
// The next byte of the queue; 0 when it is empty.
std::uint8_t KeyboardTakeKey();
// True while a key may still arrive: the terminal is read, a key or an
// open escape sequence is pending, or injected keys remain.
bool KeyboardCanDeliver();

// Throw away what has been typed ahead: what the terminal has sent so far
// and everything queued, a scan code still waiting after its 0 included.
void KeyboardDropTypeAhead();

// Keys to deliver as if typed (see above); 224 as a prefix becomes 0.
void KeyboardInject(std::string_view keys);

// Empty queue, no injected keys, no open sequence.
void KeyboardReset();
