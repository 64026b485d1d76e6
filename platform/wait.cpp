// Main-thread waits: the hooks, the keyboard's waitable and deadline, the
// input wake's flag and the fronts of the waits, the same on every
// platform, over the wait each platform gives (wait_object.h).
#include "platform/wait.h"

#include <atomic>

#include "platform/clock.h"
#include "platform/wait_object.h"

namespace platform {
namespace {

BeforeWaitHook g_hook = nullptr;
ResizeHook g_resizeHook = nullptr;
WaitHandle g_keyboard;
long long g_keyboardDeadline = -1;
std::atomic<bool> g_wakeSet{false};

}  // namespace

void SetBeforeWaitHook(BeforeWaitHook hook) { g_hook = hook; }
void SetResizeHook(ResizeHook hook) { g_resizeHook = hook; }
void SetKeyboardWaitable(WaitHandle keyboard) { g_keyboard = keyboard; }
void SetKeyboardDeadline(long long monotonicMs) { g_keyboardDeadline = monotonicMs; }

ResizeHook CurrentResizeHook() { return g_resizeHook; }
WaitHandle KeyboardWaitable() { return g_keyboard; }
long long KeyboardDeadline() { return g_keyboardDeadline; }

void WaitForInput(int ms) {
  if (g_hook != nullptr) g_hook();
  ActOnSignal();
  if (ms < 0) ms = 0;
  WaitForSources(MonotonicMs() + ms, WaitSources::WakeAndKeyboard);
}

void WaitForWake(int ms) {
  if (g_hook != nullptr) g_hook();
  ActOnSignal();
  if (ms < 0) ms = 0;
  WaitForSources(MonotonicMs() + ms, WaitSources::Wake);
}

void WaitMs(int ms) {
  if (g_hook != nullptr) g_hook();
  ActOnSignal();
  if (ms <= 0) return;
  WaitForSources(MonotonicMs() + ms, WaitSources::SignalsOnly);
}

void PauseMs(int ms) {
  ActOnSignal();
  if (ms <= 0) return;
  WaitForSources(MonotonicMs() + ms, WaitSources::SignalsOnly);
}

void SetInputWake() {
  if (!g_wakeSet.exchange(true, std::memory_order_acq_rel)) SignalInputWakeObject();
}

void ResetInputWake() {
  ActOnSignal();
  if (g_wakeSet.exchange(false, std::memory_order_acq_rel)) ClearInputWakeObject();
}

}  // namespace platform
