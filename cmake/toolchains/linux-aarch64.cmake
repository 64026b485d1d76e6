# 64-bit ARM Linux (Raspberry Pi 3, 4, 5 and Zero 2 with a 64-bit system),
# with Debian's g++-aarch64-linux-gnu.  Tests run under qemu-user when it is
# installed (qemu-user-static); build them static (DOOR_STATIC=ON) so that
# the emulator needs no ARM system libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(DOOR_CROSS_TRIPLET aarch64-linux-gnu)
set(DOOR_CROSS_QEMU qemu-aarch64-static)
# The CPU of a Raspberry Pi 3 (and Debian's arm64 baseline).
set(DOOR_CROSS_QEMU_CPU cortex-a53)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
