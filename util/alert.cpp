// The five-tone alert the start-up plays after a fatal message.
#include "util/alert.h"

#include "screen/presenter/presenter.h"

namespace {

struct Tone {
  int hz;
  int ms;
};

constexpr Tone kAlertTones[] = {
    {1100, 100}, {900, 100}, {800, 50}, {900, 100}, {1100, 100},
};

}  // namespace

void AlertTune() {
  // One after the other with no pause; a machine without a sound device
  // just stays silent.
  for (const Tone& tone : kAlertTones) SoundTone(tone.hz, tone.ms);
}
