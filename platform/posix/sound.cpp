// Tones on the PC speaker of a Linux virtual console (KIOCSOUND).
#include "platform/sound.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>

#include "platform/wait.h"

#if __has_include(<linux/kd.h>)
#include <linux/kd.h>
#endif

namespace platform {
namespace {

// The speaker is driven by the PC's timer, which divides this clock.
constexpr long kTimerClockHz = 1193180;
// The timer's divisor is 16 bits wide; the audible range fits well inside.
constexpr int kLowestHz = 20;
constexpr int kHighestHz = 20000;

bool g_noSpeaker = false;
volatile sig_atomic_t g_toneOn = 0;

bool SpeakerToneOn(int hz) {
#ifdef KIOCSOUND
  if (g_noSpeaker || hz < kLowestHz || hz > kHighestHz) return false;
  if (ioctl(STDOUT_FILENO, KIOCSOUND, kTimerClockHz / hz) != 0) {
    g_noSpeaker = true;
    return false;
  }
  g_toneOn = 1;
  return true;
#else
  (void)hz;
  (void)g_noSpeaker;
  return false;
#endif
}

}  // namespace

bool SpeakerTone(int hz, int ms) {
  if (!SpeakerToneOn(hz)) return false;
  WaitMs(ms);
  SpeakerToneOff();
  return true;
}

void SpeakerToneOff() {
#ifdef KIOCSOUND
  if (!g_toneOn) return;
  ioctl(STDOUT_FILENO, KIOCSOUND, 0);
  g_toneOn = 0;
#endif
}

void SpeakerEmergencyOff() { SpeakerToneOff(); }

}  // namespace platform
