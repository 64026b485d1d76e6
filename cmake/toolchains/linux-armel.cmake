# 32-bit ARM Linux, soft-float calling convention, ARMv5TE code that also
# runs on ARMv6 (Raspberry Pi 1 and Zero, whose CPU Debian's armhf code does
# not run on), with Debian's g++-arm-linux-gnueabi.  It has no 64-bit
# atomic instructions: those come from libatomic.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(DOOR_CROSS_TRIPLET arm-linux-gnueabi)
set(DOOR_CROSS_QEMU qemu-arm-static)
set(DOOR_CROSS_QEMU_CPU arm1176)
set(DOOR_CROSS_32BIT ON)
set(DOOR_CROSS_LIBATOMIC ON)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
