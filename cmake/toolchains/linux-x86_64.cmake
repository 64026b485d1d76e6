# 64-bit PC Linux, with the x86_64-linux-gnu compilers (Debian's g++ on an
# amd64 machine, g++-x86-64-linux-gnu elsewhere), so that the release for
# this CPU is built the same way from any machine.  Tests run under
# qemu-user only where the build machine has another CPU.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DOOR_CROSS_TRIPLET x86_64-linux-gnu)
if(NOT CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(DOOR_CROSS_QEMU qemu-x86_64-static)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
