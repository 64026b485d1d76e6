#pragma once
// How much a flood of the end-to-end tests sends: far past every buffer on
// the way (the sockets', the door's queues), and smaller in sanitizer
// builds, which run the door several times slower.
#include <cstddef>

#ifdef DOOR_SANITIZED
inline constexpr std::size_t kFloodBytes = 4u << 20;
#else
inline constexpr std::size_t kFloodBytes = 32u << 20;
#endif
