#pragma once
// PC text attributes as values: one byte with the foreground in bits 0-3,
// the background in bits 4-6 and blink in bit 7.  The console's attribute
// operations (screen/console/write.h) apply these to TextAttribute; the
// ANSI emulator applies them to a copy while it reads a run of colour
// values, and stores the copy once.
#include <cstdint>

constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kIntensityBit = 0x08;

// `attr` with the foreground `colour`: 0 to 15 with blink off, any other
// value mod 16 with blink on.  The background stays.
constexpr std::uint8_t WithTextColour(std::uint8_t attr, int colour) {
  const auto background = static_cast<std::uint8_t>(attr & 0x70);
  if (colour >= 0 && colour <= 15) return static_cast<std::uint8_t>(background | colour);
  return static_cast<std::uint8_t>(background | (colour & 0x0F) | kBlinkBit);
}

// `attr` with the background `colour` mod 8; the rest stays.
constexpr std::uint8_t WithBackColour(std::uint8_t attr, int colour) {
  return static_cast<std::uint8_t>((attr & 0x8F) | ((colour & 7) << 4));
}

constexpr std::uint8_t WithIntensity(std::uint8_t attr) {
  return static_cast<std::uint8_t>(attr | kIntensityBit);
}

constexpr std::uint8_t WithoutIntensity(std::uint8_t attr) {
  return static_cast<std::uint8_t>(attr & ~kIntensityBit);
}
