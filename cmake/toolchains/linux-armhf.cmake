# 32-bit ARM Linux with hardware floating point, ARMv7 and later (Raspberry
# Pi 2 and later with a 32-bit system), with Debian's
# g++-arm-linux-gnueabihf.  Not for ARMv6 (Pi 1, Zero): use linux-armel.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(DOOR_CROSS_TRIPLET arm-linux-gnueabihf)
set(DOOR_CROSS_QEMU qemu-arm-static)
# The oldest CPU the code is for, so the emulated tests catch an
# instruction it lacks.
set(DOOR_CROSS_QEMU_CPU cortex-a7)
set(DOOR_CROSS_32BIT ON)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
