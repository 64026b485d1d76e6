#pragma once
// The PC speaker of a Linux virtual console.  Only a virtual console has
// one; on any other terminal SpeakerToneOn fails and the caller rings the
// terminal bell instead.

namespace platform {

// Start a tone of `hz` on the console speaker of the terminal on standard
// output.  False when that terminal has no speaker (after one failure it is
// not tried again) or `hz` is out of range.
bool SpeakerToneOn(int hz);

// Stop a tone started by SpeakerToneOn; nothing when none sounds.
void SpeakerToneOff();

// SpeakerToneOff for a fatal-signal handler: async-signal-safe.
void SpeakerEmergencyOff();

}  // namespace platform
