#pragma once
// The machine's own speaker: the PC speaker of a Linux virtual console, or
// the Windows Beep.  Where there is none, SpeakerTone fails and the caller
// rings the terminal bell instead.

namespace platform {

// Play a tone of `hz` for `ms` milliseconds and return when it has ended.
// False at once when there is no speaker (after one failure it is not
// tried again) or `hz` is out of range.
bool SpeakerTone(int hz, int ms);

// Stop a tone that is still sounding; nothing when none sounds.
void SpeakerToneOff();

// SpeakerToneOff for a fatal-signal handler: async-signal-safe.
void SpeakerEmergencyOff();

}  // namespace platform
