// Tones with Beep, which plays the tone and returns at its end.
#include <windows.h>

#include "platform/sound.h"

namespace platform {
namespace {

// The range Beep accepts.
constexpr int kLowestHz = 37;
constexpr int kHighestHz = 32767;

bool g_noSpeaker = false;

}  // namespace

bool SpeakerTone(int hz, int ms) {
  if (g_noSpeaker || hz < kLowestHz || hz > kHighestHz || ms < 0) return false;
  if (!Beep(static_cast<DWORD>(hz), static_cast<DWORD>(ms))) {
    g_noSpeaker = true;
    return false;
  }
  return true;
}

// Beep has ended by the time it returns.
void SpeakerToneOff() {}

void SpeakerEmergencyOff() {}

}  // namespace platform
