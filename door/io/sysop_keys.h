#pragma once
// The sysop's Alt keys on the local keyboard: chat, hang up, kick, help.
#include <cstdint>

namespace scancode {
constexpr std::uint8_t AltC = 46;
constexpr std::uint8_t AltH = 35;
constexpr std::uint8_t AltK = 37;
constexpr std::uint8_t AltZ = 44;
}  // namespace scancode

// Reports through DoorSession.SysopKeyHandled; alt-H and alt-K end the process.
void HandleSysopKey(std::uint8_t scan);
